// The printer model of the queue, as its PPD names it.
#pragma once

#include "printer_models.h"

// The model that the PPD at `ppdPath` names in VornModel; nullptr for no PPD, or one from before
// the models, whose pages pick the head by their width.
const PrinterModel* QueueModel(const char* ppdPath);
// The same for a PPD already open.
const PrinterModel* PpdModel(struct ppd_file_s* ppd);
