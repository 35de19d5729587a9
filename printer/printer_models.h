// The receipt printers the driver knows, a row each: the roll, the head and its resolution. The
// app's drivers and the PPDs are both made from this table.
#pragma once

#include "head_row.h"

// What every model is called before its own words, in the CUPS model list and the app's drivers.
inline constexpr char kModelFamily[] = "Vorn Thermal Receipt Printer";

struct PrinterModel {
  const char* name;         // the app's driver, and the PPD's VornModel
  const char* ppdFile;      // under the model folder
  const char* description;  // in words, after the make
  int rollMm;
  int headDots;
  int dotsPerInch;
};

inline constexpr PrinterModel kPrinterModels[] = {
    {"vorn_58mm", "vorn-58mm.ppd", "58 mm roll, 203 dpi", 58, 384, 203},
    {"vorn_80mm", "vorn.ppd", "80 mm roll, 203 dpi", 80, 576, 203},
    {"vorn_80mm_180dpi", "vorn-80mm-180dpi.ppd", "80 mm roll, 180 dpi", 80, 512, 180},
};
inline constexpr const PrinterModel& kDefaultPrinterModel = kPrinterModels[1];

constexpr bool HeadsFitTheEncoder() {
  for (const PrinterModel& model : kPrinterModels)
    if (model.headDots % 8 != 0 || model.headDots > kWideHeadDots) return false;
  return true;
}
static_assert(HeadsFitTheEncoder(), "a head is whole bytes and no wider than the encoder's rows");

// Custom sizes on every model: from the narrowest roll (CUPS sends a custom 58 mm width as
// 57.85 mm) to the model's own, 25 mm to 3 m long.
inline constexpr int kMinCustomWidthMm = 57;
inline constexpr int kMinCustomLengthMm = 25;
inline constexpr int kLongestPageMm = 3000;

// nullptr for a name of no model.
const PrinterModel* PrinterModelNamed(const char* name);
// A queue set up before the models named its printer: 203 dpi, and the head of the roll that the
// page's width suggests, 58 mm under 70 mm.
const PrinterModel& ModelForPageWidthMm(double widthMm);

double HeadWidthMm(const PrinterModel& model);
// What the head leaves of the roll at each side.
double SideMarginMm(const PrinterModel& model);
long DotsForMm(const PrinterModel& model, double mm);
