// The vendor attributes' words and the darkness scale.
#include "job_settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "printer_commands.h"

namespace {

// The printer's configured darkness, moved by the job's print-darkness, as DC2 # n.
int DensityFor(const pappl_pr_options_t* options) {
  // The sum is clamped, not its parts: a configured 80 moved by 30 gives 100, and 20 moved by -30
  // gives 0.
  const int darkness = std::clamp(options->darkness_configured + options->print_darkness, 0, 100);
  // Adding 50 rounds to the nearest step; darkness 0 stays 0 and 100 gives exactly kMaxDensity.
  return (darkness * kMaxDensity + 50) / 100;
}

struct Choices {
  const pappl_pr_options_t* options;
  ipp_t* defaults;

  // The returned text belongs to `options` or `defaults`, so it must not be used once either is
  // freed; nullptr when neither names a value.
  const char* Value(const char* name) const {
    const char* given = cupsGetOption(name, options->num_vendor, options->vendor);
    return given ? given
                 : ippGetString(ippFindAttribute(defaults, (std::string(name) + "-default").c_str(),
                                                 IPP_TAG_ZERO),
                                0, nullptr);
  }

  bool Is(const char* name, const char* value) const {
    const char* chosen = Value(name);
    return chosen != nullptr && strcmp(chosen, value) == 0;
  }
};

// The model of the job's printer, from its driver.
const PrinterModel& ModelFor(pappl_job_t* job) {
  const PrinterModel* model =
      PrinterModelNamed(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  // A driver name that matches no model still gets a usable one, so callers need no null check.
  return model != nullptr ? *model : kDefaultPrinterModel;
}

}  // namespace


int DarknessPercentFor(int density) {
  return std::max(0, (density * 100 - 50 + kMaxDensity - 1) / kMaxDensity);
}

int VendorKeywords(const VendorOption& option, const char* (&keywords)[1 + std::size(kCodePages)]) {
  int count = 0;
  if (option.keywords[0] == nullptr) {
    keywords[count++] = "as-sent";
    for (const CodePage& page : kCodePages) keywords[count++] = page.keyword;
  }
  for (const char* keyword : option.keywords)
    if (keyword != nullptr) keywords[count++] = keyword;
  return count;
}

ReceiptSettings SettingsFor(pappl_job_t* job, const pappl_pr_options_t* options) {
  const Choices choices{options, papplPrinterGetDriverAttributes(papplJobGetPrinter(job))};
  ReceiptSettings settings;
  settings.density = DensityFor(options);
  const bool trim = (options->finishings & PAPPL_FINISHINGS_TRIM) != 0;
  // "page" wins over everything; trim overrides "none", so that pair cuts once after the job, as
  // does a missing or unknown word.
  settings.cut = choices.Is(kReceiptCut, "page")                 ? Cut::AfterEveryPage
                 : choices.Is(kReceiptCut, "none") && !trim       ? Cut::None
                                                                  : Cut::AfterJob;
  settings.drawerBefore = choices.Is(kCashDrawer, "before");
  settings.drawerAfter = choices.Is(kCashDrawer, "after");
  settings.drawerPin = choices.Is(kCashDrawerPin, "pin-5") ? 5 : 2;
  if (const char* page = choices.Value(kCodePage)) settings.codePage = CodePageForKeyword(page);
  settings.shortBands = choices.Is(kRasterBands, "short");
  settings.keepBlankPaper = choices.Is(kBlankPaper, "keep");
  // A count of 0 or less prints one copy.
  settings.copies = std::clamp(options->copies, 1, kMaxCopies);
  settings.model = &ModelFor(job);
  // Freed last, since the choices read above may point into it.
  ippDelete(choices.defaults);
  return settings;
}
