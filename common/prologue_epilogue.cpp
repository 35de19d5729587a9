// The job prologue (reset, density), the epilogue (cut, outcome) and the SIGTERM handler.
#include <cstring>

#include "code_pages.h"
#include "frame.h"
#include "printer_commands.h"

volatile sig_atomic_t Canceled = 0;

namespace {

constexpr char kDarknessKey[] = "cupsDarkness=";

struct Darkness {
  char letter;
  unsigned char density;
};

// The first letter of the darkness value selects the density; anything else prints at 0.
constexpr Darkness kDarknessTable[] = {
    {'V', 0x00}, {'L', 0x04}, {'S', 0x08}, {'D', 0x10}, {'M', 0x17}, {'H', 0x1F},
};

unsigned char DensityFor(char letter) {
  for (const Darkness& entry : kDarknessTable)
    if (entry.letter == letter) return entry.density;
  return 0x00;
}

// "noCutMedia" holds "CutMedia", so any "noCutMedia" turns the cut off; "PageCutMedia" holds it
// too, so a text job given the raster filter's choice still cuts at its end.
bool CutsAtTheEnd(const char* options) {
  return strstr(options, "CutMedia") != nullptr && strstr(options, "noCutMedia") == nullptr;
}

}  // namespace

void CancelJob(int) { Canceled = 1; }

void Setup(const char* options) {
  signal(SIGPIPE, SIG_IGN);  // a vanished backend fails writes instead of killing the job
  Canceled = 0;
  signal(SIGTERM, CancelJob);
  WriteCommand(kPrinterStream, kInitialize);
  if (const char* key = strstr(options, kDarknessKey))
    WriteDensity(kPrinterStream, DensityFor(key[sizeof kDarknessKey - 1]));
  if (const CodePage* page = CodePageFor(options)) WriteCodeTable(kPrinterStream, page->table);
  fflush(stdout);
}

// A cancelled sale must not open the till: after printing, only an uncancelled job opens it.
void OpenDrawerIfAsked(const char* options, DrawerMoment moment) {
  const char* word =
      moment == DrawerMoment::BeforePrinting ? "CashDrawerBefore" : "CashDrawerAfter";
  if (strstr(options, word) == nullptr || (moment == DrawerMoment::AfterPrinting && Canceled))
    return;
  WriteDrawerPulse(kPrinterStream, strstr(options, "DrawerPin5") != nullptr ? 1 : 0);
  fflush(stdout);
}

void CutIfAsked(const char* options) {
  if (CutsAtTheEnd(options)) WriteCommand(kPrinterStream, kPartialCut);
}

bool CutsEveryPage(const char* options) {
  return CutsAtTheEnd(options) && strstr(options, "PageCutMedia") != nullptr;
}

void EndPage(const char* options, const char* completedMessage) {
  CutIfAsked(options);
  if (Canceled)
    fputs("INFO: Printing Canceled!\n", stderr);
  else if (completedMessage != nullptr)
    fputs(completedMessage, stderr);
}
