// The receipts the app keeps as pictures: a job's bytes drawn by the receipt renderer on their way
// to the device, the picture kept with the job's number and time, and the printer's Receipts page,
// which only administrators see (receipts hold customers' data).
#pragma once

#include <pappl/pappl.h>

#include "printer_models.h"
#include "printer_sink.h"

inline constexpr int kMaxKeptReceipts = 20;
inline constexpr int kPreviewReceipts = 10;  // a preview: printer keeps at least these

// -o keep-receipts=N: the last N jobs of each printer; 0 (the default) keeps none.
void SetKeptReceipts(int count);
// The job's sink to the device: `device` itself, or, when the printer keeps receipts, a sink that
// also draws the bytes on their way as the job's `model` prints them. `device` stays the job's until
// it ends.
PrinterSink RecordedSink(pappl_job_t* job, const PrinterModel& model, const PrinterSink& device);
// The event callback's part: a finished job's picture kept, a deleted printer's dropped.
void KeepReceiptOnCompletion(pappl_printer_t* printer, pappl_job_t* job, pappl_event_t event);
// The printer's Receipts page, and its link beside Media and Printing Defaults and over the
// printer page's list of jobs.
void AddReceiptsPage(pappl_printer_t* printer);
