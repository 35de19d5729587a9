// The marker and the state reasons on the message channel, and the back channel's answers.
#include "status_report.h"

#include <cups/sidechannel.h>
#include <fcntl.h>

#include <cstdio>
#include <ctime>

#include "prologue_epilogue.h"
#include "printer_commands.h"
#include "printer_stream.h"

namespace {

constexpr int kBackChannel = 3;

// The monotonic clock in seconds; libc's, so that a filter needs no libstdc++ at run time.
double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// One STATE: line for the reasons that `set` chooses among those known; none when there are none.
void ReportReasons(const PrinterStatus& status, bool set) {
  bool first = true;
  for (size_t i = 0; i < kStatusReasonCount; i++) {
    if (!ReasonKnown(status, i) || ReasonShows(status, i) != set) continue;
    bool again = false;  // a keyword two states share is said once
    for (size_t j = 0; j < i; j++)
      again |= ReasonKnown(status, j) && ReasonShows(status, j) == set &&
               kStatusReasons[j].keyword == kStatusReasons[i].keyword;
    if (again) continue;
    fprintf(stderr, "%s%s", first ? (set ? "STATE: +" : "STATE: -") : ",",
            kStatusReasons[i].keyword);
    first = false;
  }
  if (!first) fputc('\n', stderr);
}

int AskBackChannel(void*, double seconds, unsigned char answers[4]) {
  if (!DrainBackChannel()) return -1;
  WriteCommand(kPrinterStream, kFullStatusQuery);
  fflush(stdout);
  return static_cast<int>(ReadPrinterAnswer(answers, 4, seconds));
}

bool FilterCanceled(void*) { return Canceled; }

void PauseASecond(void*) {
  const timespec pause{1, 0};  // a SIGTERM ends it early
  nanosleep(&pause, nullptr);
}

void ShowStatus(void*, const PrinterStatus& status, bool) { ReportStatus(status); }

void LogInfo(void*, const char* message) { fprintf(stderr, "INFO: %s\n", message); }

}  // namespace

void ReportStatus(const PrinterStatus& status) {
  const PaperState paper = PaperOf(status);
  if (paper != PaperState::Unknown)
    fprintf(stderr,
            "ATTR: marker-colors=none marker-names='Receipt paper' marker-types=other "
            "marker-levels=%d\n",
            PaperLevel(paper));
  ReportReasons(status, false);
  ReportReasons(status, true);
}

size_t ReadPrinterAnswer(unsigned char* into, size_t want, double seconds) {
  const double deadline = Now() + seconds;
  size_t got = 0;
  if (fcntl(kBackChannel, F_GETFD) == -1) return 0;  // see DrainBackChannel
  while (got < want) {
    const double left = deadline - Now();
    if (left <= 0) break;
    const ssize_t n =
        cupsBackChannelRead(reinterpret_cast<char*>(into) + got, want - got, left);
    if (n <= 0) break;  // the time is up, the channel ended, or a signal came
    got += static_cast<size_t>(n);
  }
  return got;
}

void MakeBackChannelNonBlocking() {
  const int flags = fcntl(kBackChannel, F_GETFL);
  if (flags != -1 && (flags & O_NONBLOCK) == 0) fcntl(kBackChannel, F_SETFL, flags | O_NONBLOCK);
}

bool DrainBackChannel() {
  // libcups's read waits for ever on a closed descriptor, its select failing again and again.
  if (fcntl(kBackChannel, F_GETFD) == -1) return false;
  char stale[512];
  ssize_t got;
  while ((got = cupsBackChannelRead(stale, sizeof stale, 0.0)) > 0) {
  }
  return got != 0;  // 0: the channel's end
}

// No back channel, or one that has ended: nothing can be heard, and the receipt prints as it
// would on a printer that never answers.
bool AwaitPrinterForReceipt() {
  MakeBackChannelNonBlocking();
  if (!DrainBackChannel()) return true;
  const StatusQuestions questions{nullptr,     AskBackChannel, FilterCanceled, PauseASecond,
                                  ShowStatus, LogInfo};
  PrinterStatus status;
  return AwaitReadyPrinter(questions, status) != StatusWait::Canceled && !Canceled;
}
