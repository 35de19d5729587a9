// The model and the page from the queue, the job's size chosen; the turn and the scale from the
// job's own options.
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

ImagePlacement PlacementFor(const char* jobOptions, const Queue& queue) {
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(jobOptions, 0, &options);
  // An image prints at its own length up to the longest page, unless the job names a page.
  const PrinterModel* model = &kDefaultPrinterModel;
  double lengthMm = 0;
  if (queue.hasPage) {
    model = queue.page.model;
    if (queue.page.named) lengthMm = MmFromPoints(queue.page.lengthPt);
  }
  int orientation = 3;  // portrait
  if (const char* turn = cupsGetOption("orientation-requested", count, options))
    orientation = atoi(turn);
  else if (IsTrue(cupsGetOption("landscape", count, options)))
    orientation = 4;
  const char* scaling = cupsGetOption("print-scaling", count, options);
  const bool fit = IsTrue(cupsGetOption("fit-to-page", count, options)) ||
                   IsTrue(cupsGetOption("fitplot", count, options)) ||
                   (scaling != nullptr && (strcmp(scaling, "fit") == 0 || strcmp(scaling, "fill") == 0));
  cupsFreeOptions(count, options);
  return PlacementOnPage(*model, lengthMm, orientation, fit);
}
