// The words that the filters look for in a job's options.
#include "receipt_options.h"

#include <cstring>

#include "darkness.h"

namespace {

constexpr char kDarknessKey[] = "cupsDarkness=";
constexpr char kCodePageKey[] = "CodePage=";

bool Holds(const char* options, const char* word) { return strstr(options, word) != nullptr; }

// "noCutMedia" holds "CutMedia", so any "noCutMedia" turns the cut off; "PageCutMedia" holds it
// too, so a text job given the raster filter's choice still cuts at its end.
Cut CutFor(const char* options) {
  if (!Holds(options, "CutMedia") || Holds(options, "noCutMedia")) return Cut::None;
  return Holds(options, "PageCutMedia") ? Cut::AfterEveryPage : Cut::AfterJob;
}

// The code page that "CodePage=" names, or nullptr for "as sent" (no option, AsSent, or a word
// not in the table).
const CodePage* CodePageFromOptions(const char* options) {
  const char* key = strstr(options, kCodePageKey);
  if (key == nullptr) return nullptr;
  const char* word = key + sizeof kCodePageKey - 1;
  return CodePageNamed(word, strcspn(word, " \t\n"));
}

}  // namespace

ReceiptSettings SettingsFromOptions(const char* options) {
  ReceiptSettings settings;
  if (const char* key = strstr(options, kDarknessKey))
    settings.density = DensityForLetter(key[sizeof kDarknessKey - 1]);
  settings.codePage = CodePageFromOptions(options);
  settings.cut = CutFor(options);
  settings.drawerBefore = Holds(options, "CashDrawerBefore");
  settings.drawerAfter = Holds(options, "CashDrawerAfter");
  settings.drawerPin = Holds(options, "DrawerPin5") ? 5 : 2;
  settings.shortBands = Holds(options, "ShortBands");
  settings.keepBlankPaper = Holds(options, "KeepPageLength");
  settings.waitsForPaper = !Holds(options, "NoPaperSensor");
  return settings;
}
