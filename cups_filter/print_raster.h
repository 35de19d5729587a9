// The raster filter's job: CUPS raster pages to ESC/POS raster through the shared encoder.
#pragma once

#include "printer_models.h"

// Reads the raster stream on `fd` to its end; returns the exit status. `copies` is the job's:
// cups-filters has made them, as pages, before this filter. `ownLength`: the pages are as long as
// the document's own, not a page that a program laid them out on.
// `model`: the queue's, nullptr for one from before the models.
int PrintRaster(int fd, const char* options, long copies, const PrinterModel* model,
                bool ownLength = false);
