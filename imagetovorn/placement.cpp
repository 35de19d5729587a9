// The model and the page from the printer description, the job's size chosen; the turn and the
// scale from the job's own options.
#include "placement.h"

// libcups marks its PPD interface deprecated; it is still how a PPD queue's page is read.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstdlib>
#include <cstring>

#include "queue_model.h"

namespace {

bool IsTrue(const char* value) {
  return value != nullptr &&
         (strcasecmp(value, "true") == 0 || strcasecmp(value, "yes") == 0 ||
          strcasecmp(value, "on") == 0);
}

// The size the job names (a PPD size or Custom.WxHmm), else the queue's default. libcups 2.4's
// cupsMarkOptions() leaks what it adds for print-color-mode and media, so no option is marked.
void PageFromPpd(int count, cups_option_t* options, const char* ppdPath,
                 ImagePlacement& placement) {
  ppd_file_t* ppd = ppdPath != nullptr ? ppdOpenFile(ppdPath) : nullptr;
  if (ppd == nullptr) return;
  ppdMarkDefaults(ppd);
  const ppd_size_t* size = nullptr;
  for (const char* name : {"PageSize", "PageRegion", "media"})
    if (const char* value = cupsGetOption(name, count, options); value && size == nullptr)
      size = ppdPageSize(ppd, value);
  if (size == nullptr) size = ppdPageSize(ppd, nullptr);
  const PrinterModel* model = PpdModel(ppd);
  if (size != nullptr) {
    if (model == nullptr) model = &ModelForPageWidthMm(size->width * 25.4 / 72);
    placement.maxRows = DotsForMm(*model, size->length * 25.4 / 72);
  }
  if (model != nullptr) placement.headDots = model->headDots;
  ppdClose(ppd);
}

}  // namespace

ImagePlacement PlacementFor(const char* jobOptions, const char* ppdPath) {
  ImagePlacement placement{kDefaultPrinterModel.headDots, 0, false,
                           DotsForMm(kDefaultPrinterModel, kLongestPageMm)};
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(jobOptions, 0, &options);
  PageFromPpd(count, options, ppdPath, placement);
  if (const char* turn = cupsGetOption("orientation-requested", count, options))
    placement.quarterTurns = QuarterTurnsFor(atoi(turn));
  else if (IsTrue(cupsGetOption("landscape", count, options)))
    placement.quarterTurns = 1;
  const char* scaling = cupsGetOption("print-scaling", count, options);
  placement.fitToPage = IsTrue(cupsGetOption("fit-to-page", count, options)) ||
                        IsTrue(cupsGetOption("fitplot", count, options)) ||
                        (scaling != nullptr &&
                         (strcmp(scaling, "fit") == 0 || strcmp(scaling, "fill") == 0));
  cupsFreeOptions(count, options);
  return placement;
}
