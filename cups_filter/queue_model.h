// The printer model of the queue, as its PPD names it, and the page a job prints on.
#pragma once

#include <cups/cups.h>

#include "printer_models.h"

// The model that the PPD at `ppdPath` names in VornModel; nullptr for no PPD, or one from before
// the models, whose pages pick the head by their width.
const PrinterModel* QueueModel(const char* ppdPath);
// The same for a PPD already open.
const PrinterModel* PpdModel(struct ppd_file_s* ppd);

struct QueuePage {
  const PrinterModel* model;  // the queue's, or the one the page's width suggests
  double widthPt, lengthPt;
  bool named;  // the job named its size; otherwise it is the queue's default
};

// The size the job names in PageSize, PageRegion or media (a PPD size or Custom.WxHmm), else
// the queue's default; false when the PPD cannot be read or names no size. libcups 2.4's
// cupsMarkOptions() leaks what it adds for print-color-mode and media, so no option is marked.
bool QueuePageFor(int count, cups_option_t* options, const char* ppdPath, QueuePage& page);
