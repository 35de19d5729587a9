// The layout sizes: one table, from the model table's rolls and the sheets browsers default to.
#include "page_length.h"

#include <cmath>
#include <initializer_list>

#include "units.h"

namespace {

struct PageSize {
  double widthMm, lengthMm;
};

constexpr PageSize kSheets[] = {{210, 297}, {215.9, 279.4}};  // A4, Letter

bool Near(double a, double b) { return std::fabs(a - b) <= kPageSizeToleranceMm; }

bool Is(const PageSize& size, double widthMm, double lengthMm) {
  return (Near(widthMm, size.widthMm) && Near(lengthMm, size.lengthMm)) ||
         (Near(widthMm, size.lengthMm) && Near(lengthMm, size.widthMm));
}

}  // namespace

bool IsLayoutSize(double widthMm, double lengthMm) {
  for (const PageSize& sheet : kSheets)
    if (Is(sheet, widthMm, lengthMm)) return true;
  for (const PrinterModel& model : kPrinterModels)
    for (const int length : {kRollPageMm, kLongestPageMm})
      if (Is({double(model.rollMm), double(length)}, widthMm, lengthMm)) return true;
  return false;
}

bool IsLayoutPagePoints(double widthPoints, double lengthPoints) {
  return IsLayoutSize(MmFromPoints(widthPoints), MmFromPoints(lengthPoints));
}

double PagePoints(double exactPoints, unsigned wholePoints) {
  return exactPoints > 0 ? exactPoints : wholePoints;
}
