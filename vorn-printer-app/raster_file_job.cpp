// PWG and Apple raster jobs from their spooled file, through the raster callbacks that PAPPL's
// own streaming called: each page's declared size checked before any of its rows is read, each
// copy read again from the file, nothing of the document kept in memory.
#include "raster_file_job.h"

#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app_job.h"
#include "head_row.h"
#include "job_settings.h"
#include "page_length.h"
#include "page_rows.h"
#include "pappl13/client_stalls.h"
#include "raster_page_check.h"
#include "printer_models.h"

namespace {

// Why the page cannot print, before any of its rows is read (raster_page_check.h); "" when it can.
void Refusal(const PrinterModel& model, const cups_page_header2_t& h, unsigned page,
             char (&why)[256]) {
  why[0] = '\0';
  const RasterPageShape shape{h.cupsBitsPerColor, h.cupsBitsPerPixel,
                              static_cast<unsigned>(h.cupsColorSpace),
                              static_cast<unsigned>(h.cupsColorOrder), h.cupsWidth, h.cupsHeight,
                              h.cupsBytesPerLine, PagePoints(h.cupsPageSize[0], h.PageSize[0])};
  switch (CheckRasterPage(model, shape)) {
    case RasterPageFault::None:
      break;
    case RasterPageFault::Unsupported:
      snprintf(why, sizeof why,
               "Unsupported raster page %u: %u bits per pixel, color space %d, %u dots wide.", page,
               h.cupsBitsPerPixel, static_cast<int>(h.cupsColorSpace), h.cupsWidth);
      break;
    case RasterPageFault::TooWide:
      snprintf(why, sizeof why, "The raster page %u is too wide: %u dots (at most %u).", page,
               h.cupsWidth, kMaxRasterDots);
      break;
    case RasterPageFault::TooLong:
      snprintf(why, sizeof why, "The raster page %u is too long: %ld mm (at most %d mm).", page,
               PrintedRows(model, shape) * 254 / (model.dotsPerInch * 10L), kLongestPageMm);
      break;
  }
}

enum class Outcome { Printed, Refused, Failed };

struct RasterFile {
  pappl_job_t* job;
  pappl_pr_options_t* options;
  AppJob* app;
  Outcome outcome;
  bool printing;  // past the AppJob's Begin: false to check the first page alone
};

// Ends the job's printing: false.
bool Stop(RasterFile& file, Outcome outcome, const char* why) {
  file.outcome = outcome;
  papplLogJob(file.job, PAPPL_LOGLEVEL_ERROR, "%s", why);
  papplJobSetMessage(file.job, "%s", why);
  papplJobSetReasons(file.job,
                     outcome == Outcome::Refused ? PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR
                                                 : PAPPL_JREASON_DOCUMENT_FORMAT_ERROR,
                     PAPPL_JREASON_NONE);
  return false;
}

// The file's pages from its start, each checked before its rows are read; false to stop.
bool PrintPages(RasterFile& file, cups_raster_t* raster) {
  pappl_job_t* job = file.job;
  const PrinterModel& model = *file.app->Settings().model;
  cups_page_header2_t& header = file.options->header;
  uint8_t row[kMaxRasterDots];
  char why[256];
  unsigned page = 0;
  while (!papplJobIsCanceled(job) && cupsRasterReadHeader2(raster, &header)) {
    Refusal(model, header, ++page, why);
    if (why[0] != '\0') return Stop(file, Outcome::Refused, why);
    if (!file.printing) return true;
    file.app->Page(header, true);
    for (unsigned y = 0; y < header.cupsHeight && !papplJobIsCanceled(job); y++) {
      if (cupsRasterReadPixels(raster, row, header.cupsBytesPerLine) != header.cupsBytesPerLine)
        break;
      file.app->Row(row);
    }
    papplJobSetImpressionsCompleted(job, 1);
    // A page cut short ends the job there, as the raster callbacks say.
    if (!file.app->PageEnd(page)) {
      file.outcome = Outcome::Failed;
      return false;
    }
  }
  if (page == 0 && !papplJobIsCanceled(job))
    return Stop(file, Outcome::Failed, "The job holds no raster page.");
  return !papplJobIsCanceled(job);
}

// One copy, or the first page's check: the job file read from its start.
bool PrintRasterCopy(void* context, long) {
  auto* file = static_cast<RasterFile*>(context);
  const int fd = open(papplJobGetFilename(file->job), O_RDONLY);
  cups_raster_t* raster = fd >= 0 ? cupsRasterOpen(fd, CUPS_RASTER_READ) : nullptr;
  bool more = false;
  if (raster == nullptr) {
    papplLogJob(file->job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job file \"%s\": %s",
                papplJobGetFilename(file->job), strerror(errno));
    file->outcome = Outcome::Failed;
  } else {
    more = PrintPages(*file, raster);
  }
  cupsRasterClose(raster);
  if (fd >= 0) close(fd);
  return more;
}

}  // namespace

// A first page that cannot print leaves the printer untouched; a later one ends the receipt there.
bool PrintRasterFile(pappl_job_t* job, pappl_device_t* device, void*) {
  if (DocumentCutOff(job)) return false;
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  auto app = std::make_unique<AppJob>(job, options);  // the encoder's buffers
  RasterFile file{job, options, app.get(), Outcome::Printed, false};
  if (PrintRasterCopy(&file, 1) && app->Begin(device)) {
    file.printing = true;
    app->Copies({&file, PrintRasterCopy});
    app->End();
  } else if (file.outcome == Outcome::Printed) {
    file.outcome = Outcome::Failed;  // cancelled while the paper was out
  }
  papplJobDeletePrintOptions(options);
  return file.outcome == Outcome::Printed || papplJobIsCanceled(job);
}
