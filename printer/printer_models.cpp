// Lookups in the model table, and the head's width and margins from its dots.
#include "printer_models.h"

#include <cstring>

#include "units.h"

// Finds a model's row in the table by exact name or by page width, and converts between dots and
// millimetres at that model's own resolution.
const PrinterModel* PrinterModelNamed(const char* name) {
  if (name == nullptr) return nullptr;
  for (const PrinterModel& model : kPrinterModels)
    if (strcmp(model.name, name) == 0) return &model;
  return nullptr;
}

const PrinterModel& ModelForPageWidthMm(double widthMm) {
  // Picks rows by position, so reordering the table would change the answer; the assertion at the
  // end guards this.
  return widthMm < kWideHeadFromMm ? kPrinterModels[0] : kPrinterModels[1];
}

double HeadWidthMm(const PrinterModel& model) { return MmFromDots(model.headDots, model.dotsPerInch); }

// For 384 dots at 203 dpi the head is about 48 mm, which leaves about 5 mm a side of a 58 mm roll.
double SideMarginMm(const PrinterModel& model) { return (model.rollMm - HeadWidthMm(model)) / 2; }

long DotsForMm(const PrinterModel& model, double mm) { return DotsFromMm(mm, model.dotsPerInch); }

static_assert(kPrinterModels[0].rollMm == 58 && kPrinterModels[0].dotsPerInch == 203 &&
                  kPrinterModels[1].rollMm == 80 && kPrinterModels[1].dotsPerInch == 203,
              "the rolls of the queues from before the models come first");
