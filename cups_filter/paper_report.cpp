// The marker and the state reasons on the message channel, and the back channel's answers.
#include "paper_report.h"

#include <cups/sidechannel.h>

#include <chrono>
#include <cstdio>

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
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  size_t got = 0;
  while (got < want) {
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) break;
    const ssize_t n =
        cupsBackChannelRead(reinterpret_cast<char*>(into) + got, want - got, left);
    if (n <= 0) break;  // the time is up, the channel ended, or a signal came
    got += static_cast<size_t>(n);
  }
  return got;
}

void DrainBackChannel() {
  char stale[512];
  while (cupsBackChannelRead(stale, sizeof stale, 0.0) > 0) {
  }
}
