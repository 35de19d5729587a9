// The model and the page from the printer description, the job's size chosen; the turn and the
// scale from the job's own options.
#include "placement.h"

#include <cups/cups.h>

#include <cstdlib>
#include <cstring>

#include "queue_model.h"
#include "units.h"

namespace {

bool IsTrue(const char* value) {
  return value != nullptr &&
         (strcasecmp(value, "true") == 0 || strcasecmp(value, "yes") == 0 ||
          strcasecmp(value, "on") == 0);
}

}  // namespace

ImagePlacement PlacementFor(const char* jobOptions, const char* ppdPath) {
  ImagePlacement placement{kDefaultPrinterModel.headDots, 0, false,
                           DotsForMm(kDefaultPrinterModel, kLongestPageMm)};
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(jobOptions, 0, &options);
  // An image prints at its own length up to the longest page, unless the job names a page.
  if (QueuePage page; QueuePageFor(count, options, ppdPath, page)) {
    placement.headDots = page.model->headDots;
    if (page.named) placement.maxRows = DotsForMm(*page.model, MmFromPoints(page.lengthPt));
    else placement.maxRows = DotsForMm(*page.model, kLongestPageMm);
  }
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
