// A receipt job's copies, one rule for every front end and filter: the content once per copy, each
// copy cut off from the next when the job is cut. Where the copies come as pages (cups-filters
// repeats a raster job's pages once per copy), each page is a copy.
#pragma once

#include "receipt_job.h"

// The most copies of one job, as the longest page (printer_models.h) is the most paper of one page:
// the app refuses a job that asks for more, the filters print this many.
inline constexpr int kMaxCopies = 100;

struct ReceiptContent {
  void* context;
  // One copy of the content (`part` 1 for the first), or one page when the copies are among the
  // pages. False when nothing may follow: cancelled, failed, or the last page printed.
  bool (*print)(void* context, long part);
  // The content is printed once, its pages holding the copies; else it is printed again per copy.
  bool copiesArePages = false;
};

// The content's parts in order, with what goes between two of them; the caller begins and ends the
// receipt around it.
void PrintReceiptCopies(const PrinterSink& sink, const ReceiptSettings& settings,
                        const ReceiptContent& content);
