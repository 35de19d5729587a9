// The job file once per copy onto the device, through the stream reader when the job's drawer
// commands go or its text is converted to a code table.
#include "framed_job.h"

#include <cups/file.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app_job.h"
#include "job_rights.h"
#include "job_settings.h"
#include "job_stream.h"
#include "kept_receipts.h"
#include "pappl13/client_stalls.h"
#include "pappl13/page_descriptions.h"
#include "printer_commands.h"
#include "receipt_copies.h"

namespace {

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
// commands, one that is no administrator the printer-control commands; text converted to a code
// table gets the table again after each reset in it.
JobStreamRules RulesFor(pappl_job_t* job, const ReceiptSettings& settings, bool isText) {
  JobStreamRules rules = JobRightsRules(job);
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

// Read through once before anything is printed: a job whose drawer or printer-control commands
// are left out is refused when what would be sent holds one under any printer's reading, ends
// inside a command, which the printer would complete with the driver's bytes, or spells a
// real-time one inside other commands, which the printer acts on there too.
bool KeepsDrawerShut(pappl_job_t* job, const JobStreamRules& rules, JobStream& stream) {
  static constexpr PrinterSink kDiscard{[](void*, const unsigned char*, size_t) {},
                                        [](void*) {}, nullptr};
  StartJobStream(stream, rules, kDiscard);  // the very bytes the job will send, the table's too
  bool whole = false;
  const bool read = SendJobFile(job, &stream, kDiscard, whole);
  EndJobStream(stream);
  if (read && !papplJobIsCanceled(job) && !JobStreamKeepsDrawerShut(stream, whole)) {
    ReportJobRefused(job, rules, !whole || stream.pulseInData ? nullptr : stream.unsafe);
    return false;
  }
  return read;
}

struct FileCopies {
  pappl_job_t* job;
  JobStream* stream;  // nullptr: the bytes as they are
  const AppJob* app;
  bool unread;  // the job file could not be read
};

// The job file's bytes, once per copy.
bool PrintFileCopy(void* context, long) {
  auto* copies = static_cast<FileCopies*>(context);
  if (papplJobIsCanceled(copies->job)) return false;
  bool whole;
  copies->unread = !SendJobFile(copies->job, copies->stream, copies->app->Sink(), whole);
  return !copies->unread;
}

// The job file's bytes once per copy, each copy cut off when the cut is asked for; text (not an
// ESC/POS stream, as a raw job is not in the filters) in the chosen code table.
bool CopyFramed(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                bool isText) {
  const auto app = std::make_unique<AppJob>(job, options);  // the encoder's buffers
  const ReceiptSettings& settings = app->Settings();
  const JobStreamRules rules = RulesFor(job, settings, isText);
  const bool filtered = JobStreamRestricted(rules) || rules.codePage != nullptr;
  auto stream = filtered ? std::make_unique<JobStream>() : nullptr;  // 8 KiB of buffers
  if (DocumentCutOff(job)) return false;
  if (JobStreamRestricted(rules) && !KeepsDrawerShut(job, rules, *stream)) return false;
  if (isText && LiesAboutBeingText(job)) return false;
  if (!app->Begin(device)) return false;
  if (filtered && !StartJobStream(*stream, rules, app->Sink()))
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "No conversion to code page %s, text sent as it is.",
                settings.codePage->word);
  FileCopies copies{job, stream.get(), app.get(), false};
  app->Copies({&copies, PrintFileCopy});
  if (copies.unread) return false;
  if (filtered) EndJobStream(*stream);
  if (JobStreamRestricted(rules)) ReportLeftOut(job, *stream);
  // Each copy is an impression; PAPPL counts a raw job's first itself once this returns.
  return app->End(static_cast<int>(isText ? settings.copies : settings.copies - 1));
}

}  // namespace

bool PrintEscPos(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  return CopyFramed(job, options, device, false);
}

bool PrintText(pappl_job_t* job, pappl_device_t* device, void*) {
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  const bool printed = CopyFramed(job, options, device, true);
  papplJobDeletePrintOptions(options);
  return printed;
}
