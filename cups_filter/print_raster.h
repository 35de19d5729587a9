// The raster filter's job: CUPS raster pages to ESC/POS raster through the shared encoder.
#pragma once

#include "receipt_job.h"

// Reads the raster stream on `fd` to its end; returns the exit status. The settings' copies are
// the job's: cups-filters has made them, as pages, before this filter; their model is the queue's,
// nullptr for one from before the models. `ownLength`: the pages are as long as the document's
// own, not a page that a program laid them out on.
int PrintRaster(int fd, const ReceiptSettings& settings, bool ownLength = false);
