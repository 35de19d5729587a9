// The model table as the front ends read it: each head's width and margins, the head that a queue
// from before the models gets, and the model that a USB printer's device ID suggests.
#include "printer_models.h"

#include <gtest/gtest.h>

#include <string>

#include "device_id.h"

namespace {

// The heads of the models that shops have: 48 mm of a 58 mm roll, 72 mm of an 80 mm one.
TEST(PrinterModels, EachHeadAndItsMargins) {
  const struct {
    const char* name;
    int rollMm, headDots, dpi;
    double headMm;
  } cases[] = {{"vorn_58mm", 58, 384, 203, 48.05},
               {"vorn_80mm", 80, 576, 203, 72.07},
               {"vorn_80mm_180dpi", 80, 512, 180, 72.25},
               {"generic_escpos_58mm", 58, 384, 203, 48.05},
               {"generic_escpos_80mm", 80, 576, 203, 72.07},
               {"generic_escpos_80mm_180dpi", 80, 512, 180, 72.25}};
  for (const auto& c : cases) {
    const PrinterModel* model = PrinterModelNamed(c.name);
    ASSERT_NE(model, nullptr) << c.name;
    EXPECT_EQ(model->rollMm, c.rollMm) << c.name;
    EXPECT_EQ(model->headDots, c.headDots) << c.name;
    EXPECT_EQ(model->dotsPerInch, c.dpi) << c.name;
    EXPECT_NEAR(HeadWidthMm(*model), c.headMm, 0.01) << c.name;
    EXPECT_NEAR(SideMarginMm(*model), (c.rollMm - c.headMm) / 2, 0.01) << c.name;
  }
  EXPECT_EQ(PrinterModelNamed("vorn_112mm"), nullptr);
  EXPECT_EQ(PrinterModelNamed(nullptr), nullptr);
  EXPECT_STREQ(kDefaultPrinterModel.ppdFile, "vorn.ppd");  // the queues made with it before
}

// A queue set up before the models: the page's width picks the head, at 70 mm.
TEST(PrinterModels, HeadForPageWidthsAroundSeventyMillimetres) {
  const struct {
    double mm;
    int dots;
  } cases[] = {{57.85, 384}, {58, 384},    {65, 384}, {69.99, 384},
               {70, 576},    {70.01, 576}, {80, 576}};
  for (const auto& c : cases) EXPECT_EQ(ModelForPageWidthMm(c.mm).headDots, c.dots) << c.mm;
}

// By make, then by head: this family's make gets its models, any other ESC/POS device the generic
// model of its roll, resolution and head, read wherever they stand in MDL: and DES:.
TEST(PrinterModels, DeviceIdsSuggestTheirModel) {
  const struct {
    const char* id;
    const char* model;  // nullptr: not an ESC/POS printer
  } cases[] = {
      {"MFG:Vorn;CMD:ESC/POS;MDL:Thermal Receipt Printer 58mm 203dpi;CLS:PRINTER;", "vorn_58mm"},
      {"MFG:Vorn;CMD:ESC/POS;MDL:Thermal Receipt Printer 80mm 180dpi;", "vorn_80mm_180dpi"},
      {"MANUFACTURER:VORN;COMMAND SET:ESC/POS;MODEL:TRP 58mm;", "vorn_58mm"},
      {"MFG:Vorn;CMD:ESC/POS;MDL:TRP;DES:Receipt printer, 512 dots;", "vorn_80mm_180dpi"},
      {"MFG: Vorn ;CMD:ESC/POS;MDL:TRP;", "vorn_80mm"},  // no width: the 80 mm, 203 dpi one
      {"MFG:Vornado;CMD:ESC/POS;MDL:58;", "generic_escpos_58mm"},  // the make is a whole word
      {"MFG:Acme;CMD:ESC/POS;MDL:POS-58;", "generic_escpos_58mm"},
      {"MFG:Acme;CMD:ESC/POS;MDL:POS-80 180 dpi;", "generic_escpos_80mm_180dpi"},
      {"MFG:Acme;CMD:ESC/POS;MDL:P 384 dots;", "generic_escpos_58mm"},
      {"MFG:Acme;CMD:ESC/POS;DES:384 dots;", "generic_escpos_58mm"},
      {"MFG:Acme;COMMAND SET:ESC/POS;MDL:Receipt;", "generic_escpos_80mm"},
      {"MANUFACTURER:Acme;COMMAND SET:ESC/POS,PCL;MODEL:Receipt 58mm;", "generic_escpos_58mm"},
      {"MFG:Printer;CMD:ESC/POS;MDL:POS-58 Thermal;DES:Receipt printer 58mm 384 dots USB;",
       "generic_escpos_58mm"},
      {"MFG:Acme;CMD:esc/pos;MDL:TP80;", "generic_escpos_80mm"},
      {"MFG:Acme;CMD:ESC/POS;MDL:T-1;DES:80mm 180dpi thermal;", "generic_escpos_80mm_180dpi"},
      {"MFG:Acme;CMD:ESC/POS;MDL:Line 512 dots;", "generic_escpos_80mm_180dpi"},
      {"MFG:Acme;CMD:ESC/POS;MDL:T20;", "generic_escpos_80mm"},      // no width
      {"MFG:Acme;CMD:ESC/POS;MDL:POS5890;", "generic_escpos_80mm"},  // 5890 is no width
      {"MFG:Acme;CMD:ESC/POS;MDL:58 180dpi;", "generic_escpos_58mm"},  // a tie: the first
      {" CMD : ESC/POS ;MDL:58;", "generic_escpos_58mm"},              // no make
      {"MFG:Generic;CMD:ESC/POS;MDL:ESC/POS receipt printer 80mm 180dpi;",
       "generic_escpos_80mm_180dpi"},  // the generic PPD's own
      {"MFG:Acme;MDL:POS-58;", nullptr},
      {"MFG:Vorn;MDL:Thermal Receipt Printer 58mm;", nullptr},
      {"MFG:Acme;CMD:PCL,PJL;MDL:LaserJet 80;", nullptr},
      {"MFG:Acme;MDL:ESC/POS 58;", nullptr},  // the words in the model, not the command set
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const PrinterModel* model = ModelForDeviceId(c.id);
    EXPECT_STREQ(model ? model->name : nullptr, c.model) << (c.id ? c.id : "(null)");
  }
}

}  // namespace
