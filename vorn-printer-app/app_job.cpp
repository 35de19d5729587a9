// The app's job on the device with the filters' own code: the paper question before the first
// byte, the receipt's steps, the raster encoder and its head rows, and whether every byte arrived.
#include "app_job.h"

#include <atomic>

#include "job_settings.h"
#include "kept_receipts.h"
#include "page_length.h"
#include "status_watch.h"
#include "pappl13/whole_state.h"
#include "printer_models.h"

namespace {

std::atomic<int> printing{0};  // jobs between their Begin and their end

}  // namespace

AppJob::AppJob(pappl_job_t* job, const pappl_pr_options_t* options)
    : job_(job), settings_(SettingsFor(job, options)) {}

AppJob::AppJob(pappl_printer_t* printer) {
  const PrinterModel* model = PrinterModelNamed(papplPrinterGetDriverName(printer));
  settings_.model = model != nullptr ? model : &kDefaultPrinterModel;
}

AppJob::~AppJob() {
  if (begun_) printing--;
}

bool AppJob::Begin(pappl_device_t* device) {
  const JobStart start = AwaitPrinterForJob(job_, device);
  if (start == JobStart::LinkLost) ReportLinkLost(job_, 0, 0);
  if (start != JobStart::Print) return false;
  // A job printed again after a restart counts its impressions from its start once more.
  papplJobSetImpressionsCompleted(job_, -papplJobGetImpressionsCompleted(job_));
  SaveStateSoon(papplPrinterGetSystem(papplJobGetPrinter(job_)));
  StartDeviceLink(link_, device);
  sink_ = RecordedSink(job_, *settings_.model, DeviceSink(link_));
  StartRasterJob(encoder_, sink_, settings_.shortBands, settings_.keepBlankPaper);
  begun_ = true;
  printing++;
  BeginReceipt(sink_, settings_);
  return true;
}

void AppJob::Open(pappl_device_t* device) {
  StartDeviceLink(link_, device);
  sink_ = DeviceSink(link_);
}

bool AppJob::PrintCopy(void* context, long copy) {
  auto* app = static_cast<AppJob*>(context);
  if (app->failed_ || app->link_.lost) return false;
  app->pages_ = 0;
  return app->content_->print(app->content_->context, copy) && !papplJobIsCanceled(app->job_) &&
         !app->failed_ && !app->link_.lost;
}

void AppJob::Copies(const ReceiptContent& content) {
  content_ = &content;
  ReceiptContent each = content;
  each.context = this;
  each.print = PrintCopy;
  PrintReceiptCopies(sink_, settings_, each);
  content_ = nullptr;
}

void AppJob::Page(const cups_page_header2_t& header, bool laidOut) {
  if (pages_++ > 0) BetweenPages(sink_, settings_);
  rowsExpected_ = header.cupsHeight;
  rowsGiven_ = 0;
  imageRows_ = false;
  const double width = PagePoints(header.cupsPageSize[0], header.PageSize[0]);
  StartPageRows(rows_, encoder_, *settings_.model, static_cast<int>(header.cupsWidth), width,
                header.cupsBitsPerPixel == 1, header.cupsColorSpace != CUPS_CSPACE_K);
  if (laidOut)
    ApplyPageLength(rows_, header.cupsHeight, static_cast<int>(header.HWResolution[1]), width,
                    PagePoints(header.cupsPageSize[1], header.PageSize[1]), false);
}

void AppJob::Row(const unsigned char* line) {
  rowsGiven_++;
  if (!link_.lost) AddPageRow(rows_, line);
}

bool AppJob::DotsRow(const unsigned char* dots) {
  imageRows_ = true;
  if (link_.lost) return false;
  EncodeRow(encoder_, dots);
  return true;
}

// PAPPL 1.3 hands over the rows that came and carries on when a raster stream ends inside a page
// (job-process.c counts the rows it skips as read): a page short of its height ended early.
bool AppJob::PageEnd(unsigned page) {
  FinishPageRows(rows_);
  if (!imageRows_ && rowsGiven_ < rowsExpected_ && !papplJobIsCanceled(job_)) {
    papplLogJob(job_, PAPPL_LOGLEVEL_ERROR,
                "The raster document ends early: page %u has %u of its %u rows; the job is aborted.",
                page, rowsGiven_, rowsExpected_);
    papplJobSetReasons(job_, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    failed_ = true;
  }
  if (link_.lost) failed_ = true;
  return !failed_;
}

// Completed only when the last byte reached the device. A job whose last byte and cut reached the
// printer is saved completed at once: a kill before PAPPL finishes it must not print it again.
bool AppJob::End(int impressions) {
  EndReceipt(sink_, settings_, papplJobIsCanceled(job_), failed_);
  if (link_.lost) {
    ReportLinkLost(job_, DeviceBytesWritten(link_.device) - link_.before, link_.given);
    return false;
  }
  ReportLinkHeld(job_);
  if (failed_) return false;
  if (impressions > 0) papplJobSetImpressionsCompleted(job_, impressions);
  if (!papplJobIsCanceled(job_)) SavePrintedWhole(job_);
  return true;
}

int JobsPrinting() { return printing; }
