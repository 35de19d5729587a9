// The queue as its PPD describes it for a job: the model it names and the page the job prints on.
#pragma once

#include <cups/cups.h>

#include "printer_models.h"

struct QueuePage {
  const PrinterModel* model;  // the queue's, or the one the page's width suggests
  double widthPt, lengthPt;
  bool named;  // the job named its size; otherwise it is the queue's default
};

// What a job's filter knows of its queue, from one reading of the PPD.
struct Queue {
  // The model that the PPD names in VornModel; nullptr for no PPD, or one from before the models,
  // whose pages pick the head by their width.
  const PrinterModel* model = nullptr;
  QueuePage page{};
  bool hasPage = false;  // false when there is no PPD or it names no size
};

// The queue from the open PPD, for a job with these options: the page is the size the job names
// in PageSize, PageRegion or media (a PPD size or Custom.WxHmm), else the queue's default.
// libcups 2.4's cupsMarkOptions() leaks what it adds for print-color-mode and media, so no option
// is marked.
void ReadQueue(struct ppd_file_s* ppd, int count, cups_option_t* options, Queue& queue);
