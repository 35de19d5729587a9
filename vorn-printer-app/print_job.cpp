// Printing on the device with the filters' own code: the prologue and cut commands, the raster
// encoder and its head rows.
#include "print_job.h"

#include <cups/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "client_stalls.h"
#include "device_sink.h"
#include "job_settings.h"
#include "job_stream.h"
#include "page_descriptions.h"
#include "page_rows.h"
#include "paper_status.h"
#include "printer_commands.h"
#include "raster_encoder.h"
#include "receipt_copies.h"
#include "receipt_pictures.h"
#include "whole_state.h"

namespace {

std::atomic<int> printing{0};  // jobs between their start and their end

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

void Begin(const PrinterSink& sink, const ReceiptSettings& settings) {
  printing++;
  BeginReceipt(sink, settings);
}

void End(pappl_job_t* job, const PrinterSink& sink, const ReceiptSettings& settings, bool failed) {
  EndReceipt(sink, settings, papplJobIsCanceled(job), failed);
  printing--;
}

// A job whose paper question did not end in printing: cancelled, or its connection lost.
bool Started(pappl_job_t* job, pappl_device_t* device) {
  const JobStart start = AwaitPaperForJob(job, device);
  if (start == JobStart::LinkLost) ReportLinkLost(job, 0, 0);
  if (start == JobStart::Print) SaveStateNow(papplPrinterGetSystem(papplJobGetPrinter(job)));
  return start == JobStart::Print;
}

// Completed only when the last byte reached the device.
bool LinkHeld(pappl_job_t* job, const DeviceLink& link) {
  if (link.lost) {
    ReportLinkLost(job, DeviceBytesWritten(link.device) - link.before, link.given);
    return false;
  }
  ReportLinkHeld(job);
  return true;
}

// A document sent as text that is not: aborted before anything is printed.
bool LiesAboutBeingText(pappl_job_t* job) {
  unsigned char start[4] = {};
  size_t got = 0;
  if (FILE* file = fopen(papplJobGetFilename(job), "rb")) {
    got = fread(start, 1, sizeof start, file);
    fclose(file);
  }
  if (PageDescriptionFormat(start, got) == nullptr) return false;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
              "The document sent as text is PDF or PostScript, which prints only through CUPS: "
              "the job is aborted.");
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  return true;
}

// The rules for the job's own bytes: a client that may not open the drawer loses the job's drawer
// commands; text converted to a code table gets the table again after each reset in it.
JobStreamRules RulesFor(pappl_job_t* job, const ReceiptSettings& settings, bool isText) {
  JobStreamRules rules;
  rules.dropDrawer = ippGetBoolean(papplJobGetAttribute(job, kCashDrawerRefused), 0) != 0;
  rules.codePage = isText ? settings.codePage : nullptr;
  return rules;
}

// The job file once, through `stream` when there is one, else as it is. False when the file cannot
// be read; `whole` says whether the stream ended between two commands.
bool SendJobFile(pappl_job_t* job, JobStream* stream, const PrinterSink& sink, bool& whole) {
  cups_file_t* file = cupsFileOpen(papplJobGetFilename(job), "r");
  if (file == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job file \"%s\": %s",
                papplJobGetFilename(job), strerror(errno));
    return false;
  }
  unsigned char buffer[65536];
  ssize_t got;
  while (!papplJobIsCanceled(job) &&
         (got = cupsFileRead(file, reinterpret_cast<char*>(buffer), sizeof buffer)) > 0) {
    if (stream != nullptr)
      PassJobBytes(*stream, buffer, static_cast<size_t>(got));
    else
      WriteCommand(sink, buffer, static_cast<size_t>(got));
  }
  cupsFileClose(file);
  whole = stream == nullptr || FinishJobCopy(*stream);
  return true;
}

// Read through once before anything is printed: a job whose drawer commands are left out is
// refused when it ends inside a command, which the printer would complete with the driver's
// bytes, or spells a drawer pulse inside other commands, which the printer acts on there too.
bool KeepsDrawerShut(pappl_job_t* job, const JobStreamRules& rules, JobStream& stream) {
  static constexpr PrinterSink kDiscard{[](void*, const unsigned char*, size_t) {},
                                        [](void*) {}, nullptr};
  StartJobStream(stream, rules, kDiscard);  // the very bytes the job will send, the table's too
  bool whole = false;
  const bool read = SendJobFile(job, &stream, kDiscard, whole);
  EndJobStream(stream);
  if (read && !papplJobIsCanceled(job) && !JobStreamKeepsDrawerShut(stream, whole)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                "The job ends inside a command or holds a drawer pulse inside another command, "
                "and its client may not open the cash drawer: nothing was printed.");
    return false;
  }
  return read;
}

struct FileCopies {
  pappl_job_t* job;
  JobStream* stream;  // nullptr: the bytes as they are
  PrinterSink sink;
  const DeviceLink* link;
  bool unread;  // the job file could not be read
};

// The job file's bytes, once per copy; none after the link is lost.
bool PrintFileCopy(void* context, long) {
  auto* copies = static_cast<FileCopies*>(context);
  if (papplJobIsCanceled(copies->job) || copies->link->lost) return false;
  bool whole;
  copies->unread = !SendJobFile(copies->job, copies->stream, copies->sink, whole);
  return !copies->unread && !papplJobIsCanceled(copies->job) && !copies->link->lost;
}

// The job file's bytes once per copy, each copy cut off when the cut is asked for; text (not an
// ESC/POS stream, as a raw job is not in the filters) in the chosen code table.
bool CopyFramed(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                bool isText) {
  const ReceiptSettings settings = SettingsFor(job, options);
  const JobStreamRules rules = RulesFor(job, settings, isText);
  const bool filtered = rules.dropDrawer || rules.codePage != nullptr;
  auto stream = filtered ? std::make_unique<JobStream>() : nullptr;  // 8 KiB of buffers
  if (DocumentCutOff(job)) return false;
  if (rules.dropDrawer && !KeepsDrawerShut(job, rules, *stream)) return false;
  if (isText && LiesAboutBeingText(job)) return false;
  if (!Started(job, device)) return false;
  DeviceLink link;
  StartDeviceLink(link, device);
  const PrinterSink sink = RecordedSink(job, DeviceSink(link));
  if (filtered && !StartJobStream(*stream, rules, sink))
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "No conversion to code page %s, text sent as it is.",
                settings.codePage->word);
  Begin(sink, settings);
  FileCopies copies{job, stream.get(), sink, &link, false};
  PrintReceiptCopies(sink, settings, {&copies, PrintFileCopy});
  if (copies.unread) {
    printing--;
    return false;
  }
  if (filtered) EndJobStream(*stream);
  if (rules.dropDrawer && stream->droppedCommands > 0)
    papplLogJob(job, PAPPL_LOGLEVEL_INFO,
                "Left out %ld drawer or unknown commands of the job: its client may not open the "
                "cash drawer.",
                stream->droppedCommands);
  End(job, sink, settings, false);
  if (!LinkHeld(job, link)) return false;
  papplJobSetImpressionsCompleted(job, 1);
  return true;
}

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

int JobsPrinting() { return printing; }

bool RasterJobStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  if (!Started(job, device)) return false;
  auto* raster = new RasterJob;
  StartDeviceLink(raster->link, device);
  raster->device = RecordedSink(job, DeviceSink(raster->link));
  raster->settings = SettingsFor(job, options);
  raster->pages = 0;
  raster->failed = false;
  StartRasterJob(raster->encoder, raster->device, raster->settings.shortBands,
                 raster->settings.keepBlankPaper);
  papplJobSetData(job, raster);
  Begin(raster->device, raster->settings);
  return true;
}

bool ImagePageStart(pappl_job_t* job, pappl_pr_options_t* options) {
  auto* raster = static_cast<RasterJob*>(papplJobGetData(job));
  if (raster->pages++ > 0) BetweenPages(raster->device, raster->settings);
  raster->rowsGiven = 0;
  raster->imageRows = false;
  const cups_page_header2_t& page = options->header;
  StartPageRows(raster->rows, raster->encoder, *raster->settings.model,
                static_cast<int>(page.cupsWidth),
                page.cupsPageSize[0] > 0 ? page.cupsPageSize[0] : page.PageSize[0],
                page.cupsBitsPerPixel == 1, page.cupsColorSpace != CUPS_CSPACE_K);
  return true;
}

bool RasterPageStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  ImagePageStart(job, options);
  // The 3 m roll is the default media: clients lay pages out on it, footers at its end.
  ShortenFooterGap(static_cast<RasterJob*>(papplJobGetData(job))->rows, options->header.cupsHeight,
                   static_cast<int>(options->header.HWResolution[1]));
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
  End(job, raster->device, raster->settings, raster->failed);
  const bool printed = LinkHeld(job, raster->link) && !raster->failed;
  delete raster;
  papplJobSetData(job, nullptr);
  return printed;
}

bool PrintEscPos(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  return CopyFramed(job, options, device, false);
}

bool PrintText(pappl_job_t* job, pappl_device_t* device, void*) {
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  const bool printed = CopyFramed(job, options, device, true);
  papplJobDeletePrintOptions(options);
  return printed;
}

void PrintIdentification(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (device == nullptr) return;  // printing a job: that identifies it well enough
  DeviceLink link;
  StartDeviceLink(link, device);
  const PrinterSink sink = DeviceSink(link);
  WriteCommand(sink, kInitialize);
  const char* text = message != nullptr && *message != '\0' ? message : "Identify";
  // One line of the head's font A characters (12 dots wide), printable ASCII only: the message
  // is anyone's, and it neither runs on nor carries a command.
  const PrinterModel* model = PrinterModelNamed(papplPrinterGetDriverName(printer));
  const size_t columns = static_cast<size_t>((model ? *model : kDefaultPrinterModel).headDots / 12);
  unsigned char line[kMaxHeadBytes * 8 / 12 + 1];
  size_t length = 0;
  for (const char* c = text; *c != '\0' && length < columns && length + 1 < sizeof line; c++)
    if (*c >= 0x20 && *c < 0x7F) line[length++] = static_cast<unsigned char>(*c);
  line[length++] = '\n';
  WriteCommand(sink, line, length);
  WriteCommand(sink, kPartialCut);
  sink.flush(sink.context);
  papplPrinterCloseDevice(printer);
}

// PAPPL prints the file it is given: one that holds DC2 T, typed as ESC/POS, framed and cut. A
// link in its place is not followed.
const char* SelfTestPage(pappl_printer_t* printer, char* buffer, size_t size) {
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  const char* folder = data.extension ? static_cast<const char*>(data.extension) : "/tmp";
  snprintf(buffer, size, "%s/vorn-printer-app.selftest", folder);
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
  if (PageDescriptionFormat(header, length) != nullptr)
    return nullptr;  // PAPPL names it, and the app refuses it
  for (size_t i = 0; i < length; i++)
    if (header[i] < 0x20 && header[i] != '\n' && header[i] != '\r' && header[i] != '\t' &&
        header[i] != '\f')
      return nullptr;
  return "text/plain";
}
