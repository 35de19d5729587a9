// The generic ESC/POS models on the filters: a printer of another make gets the same job as this
// family's printers but for DC2 # (the density), whatever the darkness asked for, and no DC2 T.
#include <gtest/gtest.h>

#include "filter_runner.h"
#include "model_checks.h"
#include "raster_stream.h"
#include "stream_commands.h"

namespace {

FilterResult Print(const std::string& program, const std::string& document,
                   const std::string& options, const std::string& ppd) {
  return RunFilterOn(document, {.program = program,
                                .options = options,
                                .environment = {"PPD=" PPD_DIR "/" + ppd}});
}

// Each job on a generic PPD and on the same head of this family: the bytes but for DC2 #.
TEST(GenericModel, FiltersSendTheFamilysJobWithoutDc2) {
  TempPath png;
  WriteFramedPng(png.path(), 200, 40);
  const std::string raster = RasterStream({{.height = 2, .rows = {Row(72, '\x5a'), Row(72, '\x0f')}}});
  const struct {
    const char* program;
    std::string document, options;
  } jobs[] = {
      {"texttovorn", "Flat white  7.00\nTOTAL       7.00\n", "cupsDarkness=High Cut=CutMedia"},
      {"texttovorn", "Cafe\n", "CodePage=PC858 CashDrawer=CashDrawerBefore Cut=CutMedia"},
      {"rastertovorn", raster, "cupsDarkness=Dark Cut=PageCutMedia CashDrawer=CashDrawerAfter"},
      {"imagetovorn", ReadFile(png.path()), "Cut=CutMedia"},
  };
  const struct {
    const char *generic, *family;
  } models[] = {{"generic-escpos-58mm.ppd", "vorn-58mm.ppd"},
                {"generic-escpos-80mm.ppd", "vorn.ppd"},
                {"generic-escpos-80mm-180dpi.ppd", "vorn-80mm-180dpi.ppd"}};
  for (const auto& model : models)
    for (const auto& job : jobs) {
      const std::string what = std::string(job.program) + " " + job.options + " " + model.generic;
      const FilterResult generic = Print(job.program, job.document, job.options, model.generic);
      const FilterResult family = Print(job.program, job.document, job.options, model.family);
      ASSERT_EQ(generic.exitStatus, 0) << what << generic.messages;
      EXPECT_EQ(generic.messages, family.messages) << what;
      EXPECT_EQ(Dc2Commands(generic.printer), std::vector<std::string>()) << what;
      EXPECT_EQ(Dc2Commands(family.printer), std::vector<std::string>{"DC2 #"}) << what;
      std::string withoutDensity = family.printer;
      withoutDensity.erase(withoutDensity.find("\x12#"), 3);  // after the reset, before the rest
      EXPECT_EQ(ToHex(generic.printer), ToHex(withoutDensity)) << what;
    }
}

// The self-test page is this family's DC2 T: a generic queue prints nothing and says what to do.
TEST(GenericModel, NoSelfTestPageButTheStatusCommands) {
  const FilterResult selfTest =
      Print("commandtovorn", "#CUPS-COMMAND\nPrintSelfTestPage\nClean\n", "", "generic-escpos-80mm.ppd");
  EXPECT_EQ(selfTest.exitStatus, 0);
  EXPECT_EQ(ToHex(selfTest.printer), "1B 40 1B 40");  // the prologue's reset, the Clean
  EXPECT_EQ(selfTest.messages,
            "INFO: A generic ESC/POS printer has no self-test command: hold its feed button while "
            "switching it on.\nINFO: Clean Printer!\n");
  const FilterResult family =
      Print("commandtovorn", "#CUPS-COMMAND\nPrintSelfTestPage\n", "", "vorn.ppd");
  EXPECT_EQ(ToHex(family.printer), "1B 40 12 54");
}

// CUPS's test page on a generic queue: the queue's test receipt names the generic model and the
// printer's own darkness, and sends no DC2 #, whatever the job asks.
TEST(GenericModel, TestReceiptNamesTheModelAndThePrintersDarkness) {
  const FilterResult run = Print("bannertovorn", "#PDF-BANNER\nTemplate testpage.pdf\nShow printer-name\n",
                                 "cupsDarkness=Dark Cut=CutMedia", "generic-escpos-58mm.ppd");
  ASSERT_EQ(run.exitStatus, 0) << run.messages;
  EXPECT_EQ(Dc2Commands(run.printer), std::vector<std::string>());
  for (const char* shown : {"Generic ESC/POS receipt printer,",  // wrapped at the head's width
                            "Darkness: the printer's own", "Head: 384 dots"})
    EXPECT_NE(run.printer.find(shown), std::string::npos) << shown;
}

// What a generic PPD offers: no darkness, no self-test page among the maintenance commands.
TEST(GenericModel, PpdsOfferNeitherDarknessNorSelfTest) {
  for (const char* ppd :
       {"generic-escpos-58mm.ppd", "generic-escpos-80mm.ppd", "generic-escpos-80mm-180dpi.ppd"}) {
    const std::string text = ReadFile(std::string(PPD_DIR "/") + ppd);
    EXPECT_EQ(text.find("cupsDarkness"), std::string::npos) << ppd;
    EXPECT_NE(text.find("*cupsCommands: \"AutoConfigure Clean ReportLevels ReportStatus\""),
              std::string::npos)
        << ppd;
    EXPECT_NE(text.find("*NickName: \"Generic ESC/POS receipt printer, "), std::string::npos) << ppd;
  }
  EXPECT_NE(ReadFile(PPD_DIR "/vorn.ppd").find("*DefaultcupsDarkness: Standard"), std::string::npos);
}

}  // namespace
