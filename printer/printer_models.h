// The receipt printers the driver knows, a row each: the roll, the head and its resolution, and
// the family whose commands it takes. The app's drivers and the PPDs are both made from this table.
#pragma once

#include "head_row.h"

// Every ESC/POS printer knows ESC @, ESC t, ESC p, GS v 0, ESC J, GS V and DLE EOT, all that a
// printer of another make is sent; this family's own printers also take DC2 # n (the print
// density) and DC2 T (the self-test page).
struct ModelFamily {
  const char* make;  // the PPDs' manufacturer; a device ID of this make gets the family's models
  const char* name;  // what each model is called before its own words, in the CUPS model list
                     // and the app's drivers
  bool ownCommands;  // DC2 # and DC2 T
};
inline constexpr ModelFamily kVornFamily{"Vorn", "Vorn Thermal Receipt Printer", true};
inline constexpr ModelFamily kGenericFamily{"Generic", "Generic ESC/POS receipt printer", false};
inline constexpr const ModelFamily* kModelFamilies[] = {&kVornFamily, &kGenericFamily};

struct PrinterModel {
  const char* name;         // the app's driver, and the PPD's VornModel
  const char* ppdFile;      // under the model folder
  const char* description;  // in words, after the make
  int rollMm;
  int headDots;
  int dotsPerInch;
  const ModelFamily* family;
};

inline constexpr PrinterModel kPrinterModels[] = {
    {"vorn_58mm", "vorn-58mm.ppd", "58 mm roll, 203 dpi", 58, 384, 203, &kVornFamily},
    {"vorn_80mm", "vorn.ppd", "80 mm roll, 203 dpi", 80, 576, 203, &kVornFamily},
    {"vorn_80mm_180dpi", "vorn-80mm-180dpi.ppd", "80 mm roll, 180 dpi", 80, 512, 180, &kVornFamily},
    {"generic_escpos_58mm", "generic-escpos-58mm.ppd", "58 mm roll, 203 dpi", 58, 384, 203,
     &kGenericFamily},
    {"generic_escpos_80mm", "generic-escpos-80mm.ppd", "80 mm roll, 203 dpi", 80, 576, 203,
     &kGenericFamily},
    {"generic_escpos_80mm_180dpi", "generic-escpos-80mm-180dpi.ppd", "80 mm roll, 180 dpi", 80, 512,
     180, &kGenericFamily},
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

// Whether the model's printer takes this family's own commands: a queue from before the models
// (nullptr) is one of this family's.
inline bool TakesOwnCommands(const PrinterModel* model) {
  return model == nullptr || model->family->ownCommands;
}

// nullptr for a name of no model.
const PrinterModel* PrinterModelNamed(const char* name);
// A queue set up before the models named its printer: 203 dpi, and the head of the roll that the
// page's width suggests, 58 mm under 70 mm.
const PrinterModel& ModelForPageWidthMm(double widthMm);

double HeadWidthMm(const PrinterModel& model);
// What the head leaves of the roll at each side.
double SideMarginMm(const PrinterModel& model);
long DotsForMm(const PrinterModel& model, double mm);
