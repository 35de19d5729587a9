// Printing on the device with the filters' own code: the prologue and cut commands, the raster
// encoder and its head rows.
#include "print_job.h"

#include <cups/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "device_sink.h"
#include "head_fit.h"
#include "raster_encoder.h"

namespace {

constexpr int kMaxDensity = 31;  // DC2 # n

std::atomic<int> printing{0};  // jobs between their start and their end

// The receipt's choices, from the job or else the printer's defaults (PAPPL 1.3 looks for the
// defaults among the job's own attributes, where they never are).
struct Receipt {
  bool cutsEveryPage, cutsAfterJob;
  char drawer[16];  // none, before, after
};

struct RasterJob {
  RasterEncoder encoder;
  PrinterSink sink;
  Receipt receipt;
  unsigned pages;  // started so far
  // A page whose printable width is wider than the head (58 mm media on the 80 mm driver, which
  // announces the 80 mm roll's margins) is fitted to it.
  bool fitting;
  int left;  // the printable width's first dot in a row
  HeadFit fit;
};

// The printer's configured darkness, moved by the job's print-darkness, as DC2 # n.
unsigned char DensityFor(const pappl_pr_options_t* options) {
  const int darkness = std::clamp(options->darkness_configured + options->print_darkness, 0, 100);
  return static_cast<unsigned char>((darkness * kMaxDensity + 50) / 100);
}

void Choice(const pappl_pr_options_t* options, ipp_t* defaults, const char* name,
            const char* otherwise, char (&value)[16]) {
  const char* given = cupsGetOption(name, options->num_vendor, options->vendor);
  const std::string defaultName = std::string(name) + "-default";
  const char* fallback =
      ippGetString(ippFindAttribute(defaults, defaultName.c_str(), IPP_TAG_ZERO), 0, nullptr);
  snprintf(value, sizeof value, "%s", given ? given : fallback ? fallback : otherwise);
}

Receipt ReceiptFor(pappl_job_t* job, const pappl_pr_options_t* options) {
  ipp_t* defaults = papplPrinterGetDriverAttributes(papplJobGetPrinter(job));
  Receipt receipt{};
  char cut[16];
  Choice(options, defaults, kReceiptCut, "job", cut);
  Choice(options, defaults, kCashDrawer, "none", receipt.drawer);
  ippDelete(defaults);
  receipt.cutsEveryPage = strcmp(cut, "page") == 0;
  receipt.cutsAfterJob =
      strcmp(cut, "none") != 0 || (options->finishings & PAPPL_FINISHINGS_TRIM) != 0;
  return receipt;
}

// A cancelled sale must not open the till.
void OpenDrawerIfAsked(pappl_job_t* job, const PrinterSink& sink, const Receipt& receipt,
                       const char* moment) {
  if (strcmp(receipt.drawer, moment) != 0) return;
  if (strcmp(moment, "after") == 0 && papplJobIsCanceled(job)) return;
  WriteDrawerPulse(sink, 0);
  sink.flush(sink.context);
}

void EndJob(pappl_job_t* job, const PrinterSink& sink, const Receipt& receipt) {
  OpenDrawerIfAsked(job, sink, receipt, "after");
  if (receipt.cutsAfterJob) WriteCommand(sink, kPartialCut);
  sink.flush(sink.context);
  printing--;
}

void WritePrologue(pappl_job_t* job, const PrinterSink& sink, const pappl_pr_options_t* options,
                   const Receipt& receipt) {
  printing++;
  WriteCommand(sink, kInitialize);
  WriteDensity(sink, DensityFor(options));
  sink.flush(sink.context);
  OpenDrawerIfAsked(job, sink, receipt, "before");
}

// The job file's bytes once per copy, each copy cut off when the cut is asked for.
bool CopyFramed(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  const PrinterSink sink = DeviceSink(device);
  const Receipt receipt = ReceiptFor(job, options);
  WritePrologue(job, sink, options, receipt);
  const int copies = std::max(options->copies, 1);
  for (int copy = 0; copy < copies && !papplJobIsCanceled(job); copy++) {
    if (copy > 0 && receipt.cutsAfterJob) WriteCommand(sink, kPartialCut);
    cups_file_t* file = cupsFileOpen(papplJobGetFilename(job), "r");
    if (file == nullptr) {
      papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job file \"%s\": %s",
                  papplJobGetFilename(job), strerror(errno));
      printing--;
      return false;
    }
    unsigned char buffer[65536];
    ssize_t got;
    while (!papplJobIsCanceled(job) &&
           (got = cupsFileRead(file, reinterpret_cast<char*>(buffer), sizeof buffer)) > 0)
      WriteCommand(sink, buffer, static_cast<size_t>(got));
    cupsFileClose(file);
  }
  EndJob(job, sink, receipt);
  papplJobSetImpressionsCompleted(job, 1);
  return true;
}

}  // namespace

int JobsPrinting() { return printing; }

int HeadDotsFor(const pappl_pr_options_t* options) {
  return options->media.size_width < 7000 ? kNarrowHeadDots : kWideHeadDots;
}

bool RasterJobStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  auto* raster = new RasterJob;
  raster->sink = DeviceSink(device);
  raster->pages = 0;
  raster->receipt = ReceiptFor(job, options);
  StartRasterJob(raster->encoder, raster->sink, false, false);
  papplJobSetData(job, raster);
  WritePrologue(job, raster->sink, options, raster->receipt);
  return true;
}

bool RasterPageStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  if (raster->pages++ > 0) {
    if (raster->receipt.cutsEveryPage)
      WriteCommand(raster->sink, kPartialCut);
    else
      WriteFeed(raster->sink, kPageGapDots);
  }
  const int head = HeadDotsFor(options);
  StartRasterPage(raster->encoder, head);
  const int width = static_cast<int>(options->header.cupsWidth);
  const int dpi = static_cast<int>(options->header.HWResolution[0]);
  raster->left = std::clamp(options->media.left_margin * dpi / 2540, 0, width);
  const int right = std::clamp(options->media.right_margin * dpi / 2540, 0, width - raster->left);
  const int printable = width - raster->left - right;
  raster->fitting = printable > head;
  if (raster->fitting) StartHeadFit(raster->fit, printable, head, printable);
  return true;
}

// PAPPL hands over 8-bit grey rows of the media's full width, 0 for black.
bool RasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
                const unsigned char* line) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  const int head = raster->encoder.rowBytes * 8;
  uint8_t dots[kMaxHeadBytes];
  if (raster->fitting) {
    if (!AddGreyRow(raster->fit, line + raster->left, true)) return true;
    GreyRowToHead(raster->fit.row, raster->fit.fittedWidth, false, raster->fit.fittedRows - 1,
                  head, dots);
  } else {
    GreyRowToHead(line, static_cast<int>(options->header.cupsWidth), true, y, head, dots);
  }
  EncodeRow(raster->encoder, dots);
  return true;
}

void RasterDotsRow(pappl_job_t* job, const unsigned char* dots) {
  EncodeRow(static_cast<RasterJob*>(papplJobGetData(job))->encoder, dots);
}

bool RasterPageEnd(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  if (raster->fitting && FinishHeadFit(raster->fit)) {
    uint8_t dots[kMaxHeadBytes];
    GreyRowToHead(raster->fit.row, raster->fit.fittedWidth, false, raster->fit.fittedRows - 1,
                  raster->encoder.rowBytes * 8, dots);
    EncodeRow(raster->encoder, dots);
  }
  FinishRasterPage(raster->encoder);
  return true;
}

bool RasterJobEnd(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  EndJob(job, raster->sink, raster->receipt);
  delete raster;
  papplJobSetData(job, nullptr);
  return true;
}

bool PrintEscPos(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  return CopyFramed(job, options, device);
}

bool PrintText(pappl_job_t* job, pappl_device_t* device, void*) {
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  const bool printed = CopyFramed(job, options, device);
  papplJobDeletePrintOptions(options);
  return printed;
}

void PrintIdentification(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (device == nullptr) return;  // printing a job: that identifies it well enough
  const PrinterSink sink = DeviceSink(device);
  WriteCommand(sink, kInitialize);
  const char* text = message != nullptr && *message != '\0' ? message : "Identify";
  for (const char* c = text; *c != '\0'; c++)
    if (static_cast<unsigned char>(*c) >= 0x20)
      WriteCommand(sink, reinterpret_cast<const unsigned char*>(c), 1);
  WriteCommand(sink, reinterpret_cast<const unsigned char*>("\n"), 1);
  WriteCommand(sink, kPartialCut);
  sink.flush(sink.context);
  papplPrinterCloseDevice(printer);
}

namespace {
char selfTestFolder[1024] = "/tmp";
}

void SetSelfTestPageFolder(const char* folder) {
  snprintf(selfTestFolder, sizeof selfTestFolder, "%s", folder);
}

// PAPPL prints the file it is given: one that holds DC2 T, typed as ESC/POS, framed and cut. A
// link in its place is not followed.
const char* SelfTestPage(pappl_printer_t*, char* buffer, size_t size) {
  snprintf(buffer, size, "%s/vorn-printer-app.selftest", selfTestFolder);
  const int file = open(buffer, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (file < 0) return nullptr;
  const bool written = write(file, kSelfTestPage, sizeof kSelfTestPage) == sizeof kSelfTestPage;
  return close(file) == 0 && written ? buffer : nullptr;
}

// ESC/POS by its first command; text when the bytes seen are printable (UTF-8 included), as a
// .txt file that the command line sends as application/octet-stream is.
const char* TypeDocument(const unsigned char* header, size_t length, void*) {
  if (length == 0) return nullptr;
  switch (header[0]) {
    case 0x1B:
    case 0x1D:
    case 0x10:
    case 0x12:
      return kEscPosFormat;  // ESC, GS, DLE, DC2
    default:
      break;
  }
  if (length >= 2 && header[0] == '%' && (header[1] == '!' || header[1] == 'P'))
    return nullptr;  // PostScript or PDF, which PAPPL names and the app refuses
  for (size_t i = 0; i < length; i++)
    if (header[i] < 0x20 && header[i] != '\n' && header[i] != '\r' && header[i] != '\t' &&
        header[i] != '\f')
      return nullptr;
  return "text/plain";
}
