// The marker and the state reasons on the message channel, and the back channel's answers.
#include "paper_report.h"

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

}  // namespace

void ReportPaper(PaperState state) {
  fprintf(stderr,
          "ATTR: marker-colors=none marker-names='Receipt paper' marker-types=other "
          "marker-levels=%d\n",
          PaperLevel(state));
  switch (state) {
    case PaperState::Out:
      fputs("STATE: -media-low\nSTATE: +media-empty\n", stderr);
      break;
    case PaperState::NearEnd:
      fputs("STATE: -media-empty\nSTATE: +media-low\n", stderr);
      break;
    default:
      fputs("STATE: -media-low,media-empty\n", stderr);
      break;
  }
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

bool AwaitPaper() {
  MakeBackChannelNonBlocking();
  PaperState paper = PaperState::Unknown;
  for (bool waiting = false;; waiting = true) {
    if (!DrainBackChannel()) return true;
    WriteCommand(kPrinterStream, kPaperStatusQuery);
    fflush(stdout);
    unsigned char status = 0;
    const bool answered =
        ReadPrinterAnswer(&status, 1, waiting ? kAskAgainSeconds : kFirstAnswerSeconds) == 1;
    if (Canceled) return false;
    paper = PaperAfterQuestion(paper, answered, status);
    if (answered) ReportPaper(paper);
    if (paper != PaperState::Out) {
      if (waiting) fputs("INFO: Paper loaded, printing\n", stderr);
      return true;
    }
    if (!waiting) fputs("INFO: Out of paper (media-empty), waiting for a new roll\n", stderr);
    const timespec pause{1, 0};  // a SIGTERM ends it early
    nanosleep(&pause, nullptr);
    if (Canceled) return false;
  }
}
