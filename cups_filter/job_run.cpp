// The job run: argument check, job file, options, and the phases in their fixed order.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "job_run.h"
#include "prologue_epilogue.h"
#include "job_options.h"
#include "printer_stream.h"
#include "receipt_copies.h"
#include "receipt_options.h"

namespace {

constexpr int kFilterArgs = 7;
constexpr int kCopiesArg = 4;
constexpr int kOptionsArg = 5;
constexpr int kFileArg = 6;

struct FileCopies {
  const Filter* filter;
  cups_file_t* file;
  const ReceiptSettings* settings;
};

// Each copy is the whole file again; a cancel ends the run between copies.
bool PrintFileCopy(void* context, long copy) {
  const auto* job = static_cast<const FileCopies*>(context);
  job->filter->StartPage(job->file, *job->settings);
  return !Canceled && (copy >= job->settings->copies || cupsFileRewind(job->file) == 0);
}

}  // namespace

void ReserveChannels() {
  for (int fd = 3; fd <= 4; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

namespace {

// `fewest` to seven arguments, or else the message and false.
bool ArgumentCountFits(int argc, int fewest, const char* name) {
  if (argc >= fewest && argc <= kFilterArgs) return true;
  fprintf(stderr, "ERROR: Unknow Command in driver %s!\n", name);
  return false;
}

}  // namespace

bool HasFilterArguments(int argc, const char* name) {
  return ArgumentCountFits(argc, kFilterArgs - 1, name);
}

char* QueueJobOptions(const char* jobOptions, bool queueDefaults, Queue* queue) {
  char* options = JobOptions(jobOptions, getenv("PPD"), queueDefaults, queue);
  if (options == nullptr) fputs("ERROR: Out of memory!\n", stderr);
  return options;
}

long CopiesFrom(const char* text) {
  char* end = nullptr;
  errno = 0;
  const long copies = strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || copies < 1) return 1;
  return copies > kMaxCopies ? kMaxCopies : copies;
}

// The scheduler acts on lines such as "STATE: ..." that it reads here, so a path must not be able
// to start a line of its own.
void ReportUnopenable(const char* path) {
  char shown[4096];
  size_t n = 0;
  for (; path[n] != '\0' && n < sizeof shown - 1; n++) {
    const unsigned char c = path[n];
    shown[n] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  shown[n] = '\0';
  fprintf(stderr, "ERROR: Unable to open file %s!\n", shown);
}

bool ReadFilterJob(char* argv[], bool printsReceipt, FilterJob& job) {
  job.options = QueueJobOptions(argv[kOptionsArg], printsReceipt, &job.queue);
  if (job.options == nullptr) return false;
  job.settings = SettingsFromOptions(job.options);
  job.settings.model = job.queue.model;
  if (printsReceipt)
    job.settings.copies = CopiesFrom(argv[kCopiesArg]);
  else
    job.settings.waitsForPaper = false;  // its own status commands ask when asked to
  return true;
}

int RunJob(const Filter& filter, int argc, char* argv[]) {
  if (!ArgumentCountFits(argc, kFilterArgs, filter.name)) return 1;
  ReserveChannels();
  cups_file_t* file = cupsFileOpen(argv[kFileArg], "r");
  if (file == nullptr) {
    ReportUnopenable(argv[kFileArg]);
    return 1;
  }
  // A maintenance job takes only its own options: the queue's cut and darkness are a receipt's, and
  // a till that polls the printer's status must not cut paper on every poll.
  FilterJob job;
  if (!ReadFilterJob(argv, filter.printsReceipt, job)) return 1;
  ReceiptSettings& settings = job.settings;
  if (!filter.opensDrawer || !filter.printsReceipt)
    settings.drawerBefore = settings.drawerAfter = false;
  if (!Setup(settings)) {
    cupsFileClose(file);
    return 0;
  }
  FileCopies copies{&filter, file, &settings};
  PrintReceiptCopies(kPrinterStream, settings, {&copies, PrintFileCopy});
  cupsFileClose(file);
  EndPage(settings, filter.completedMessage);
  // The cut that EndPage wrote leaves with the flush of a normal exit.
  return 0;
}
