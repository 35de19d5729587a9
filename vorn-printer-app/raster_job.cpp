// A raster job on the device with the filters' own code: the receipt's steps, the raster encoder
// and its head rows, the rows as PAPPL or the app's image and raster file jobs give them.
#include "raster_job.h"

#include "device_job.h"
#include "device_sink.h"
#include "job_settings.h"
#include "page_length.h"
#include "page_rows.h"
#include "raster_encoder.h"
#include "kept_receipts.h"

namespace {

struct RasterJob {
  RasterEncoder encoder;
  DeviceLink link;
  PrinterSink device;  // the printer, on `link`
  ReceiptSettings settings;
  unsigned pages;                   // of this copy, started so far
  unsigned rowsGiven;               // of the page, as PAPPL's raster gives them
  bool imageRows;                   // the page's rows come from an image, not PAPPL's raster
  bool failed;                      // a page ended early, or the link was lost
  PageRows rows;                    // the page's rows onto the head, as the filters put them
};

struct RasterCopy {
  pappl_job_t* job;
  RasterJob* raster;
  ReceiptContent content;
};

// Each copy printed again from its content; its first page follows the cut or gap of a copy.
bool PrintRasterCopy(void* context, long copy) {
  auto* each = static_cast<RasterCopy*>(context);
  RasterJob* raster = each->raster;
  if (raster->failed || raster->link.lost) return false;
  raster->pages = 0;
  return each->content.print(each->content.context, copy) && !papplJobIsCanceled(each->job) &&
         !raster->failed && !raster->link.lost;
}

}  // namespace

bool RasterJobStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  if (!StartsPrinting(job, device)) return false;
  auto* raster = new RasterJob;
  StartDeviceLink(raster->link, device);
  raster->device = RecordedSink(job, DeviceSink(raster->link));
  raster->settings = SettingsFor(job, options);
  raster->pages = 0;
  raster->failed = false;
  StartRasterJob(raster->encoder, raster->device, raster->settings.shortBands,
                 raster->settings.keepBlankPaper);
  papplJobSetData(job, raster);
  BeginOnDevice(raster->device, raster->settings);
  return true;
}

bool ImagePageStart(pappl_job_t* job, pappl_pr_options_t* options) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  if (raster->pages++ > 0) BetweenPages(raster->device, raster->settings);
  raster->rowsGiven = 0;
  raster->imageRows = false;
  const cups_page_header2_t& page = options->header;
  StartPageRows(raster->rows, raster->encoder, *raster->settings.model,
                static_cast<int>(page.cupsWidth), PagePoints(page.cupsPageSize[0], page.PageSize[0]),
                page.cupsBitsPerPixel == 1, page.cupsColorSpace != CUPS_CSPACE_K);
  return true;
}

bool RasterPageStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  ImagePageStart(job, options);
  // Clients lay their pages out on the media: a page of a layout size is one.
  const cups_page_header2_t& page = options->header;
  ApplyPageLength(static_cast<RasterJob*>(papplJobGetData(job))->rows, page.cupsHeight,
                  static_cast<int>(page.HWResolution[1]),
                  PagePoints(page.cupsPageSize[0], page.PageSize[0]),
                  PagePoints(page.cupsPageSize[1], page.PageSize[1]), false);
  return true;
}

// Rows as the page's header says: PAPPL hands over 8-bit grey rows, 0 for black.
bool RasterLine(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned,
                const unsigned char* line) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  raster->rowsGiven++;
  if (!raster->link.lost) AddPageRow(raster->rows, line);
  return true;
}

bool RasterDotsRow(pappl_job_t* job, const unsigned char* dots) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  raster->imageRows = true;
  if (raster->link.lost) return false;
  EncodeRow(raster->encoder, dots);
  return true;
}

// PAPPL 1.3 hands over the rows that came and carries on when a raster stream ends inside a page
// (job-process.c counts the rows it skips as read): a page short of its height ended early.
bool RasterPageEnd(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned page) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  FinishPageRows(raster->rows);
  if (!raster->imageRows && raster->rowsGiven < options->header.cupsHeight &&
      !papplJobIsCanceled(job)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                "The raster document ends early: page %u has %u of its %u rows; the job is aborted.",
                page, raster->rowsGiven, options->header.cupsHeight);
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
    raster->failed = true;
  }
  if (raster->link.lost) raster->failed = true;
  return !raster->failed;
}

void PrintRasterCopies(pappl_job_t* job, const ReceiptContent& content) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  RasterCopy each{job, raster, content};
  PrintReceiptCopies(raster->device, raster->settings, {&each, PrintRasterCopy});
}

bool RasterJobEnd(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  EndOnDevice(job, raster->device, raster->settings, raster->failed);
  const bool printed = LinkHeld(job, raster->link) && !raster->failed;
  delete raster;
  papplJobSetData(job, nullptr);
  SaveIfPrintedWhole(job, printed);
  return printed;
}
