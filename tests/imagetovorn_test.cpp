// imagetovorn: PNG and JPEG files to the printer bytes: the image's size and place on the head,
// the page's length, copies, and damaged files that print nothing.
#include <gtest/gtest.h>

#include "filter_runner.h"
#include "printed_raster.h"
#include "model_checks.h"
#include "real_time_bands.h"

namespace {


std::string FramedPng(int width, int height) {
  TempPath file;
  WriteFramedPng(file.path(), width, height);
  return ReadFile(file.path());
}

FilterResult PrintImage(const std::string& bytes, const std::string& options = "Cut=CutMedia",
                        const std::string& copies = "1", const std::string& ppd = BUILT_PPD) {
  return RunFilterOn(bytes, {.program = "imagetovorn",
                             .options = options,
                             .copies = copies,
                             .environment = {"PPD=" + ppd}});
}

TEST(ImageFilter, ImageKeepsItsSizeUpToTheHeadAndIsFittedBeyond) {
  const struct {
    int width, height;
    const char* options;
    int rows, dots, widthBytes;
    const char* ppd = "vorn.ppd";
  } cases[] = {
      {400, 150, "", 150, 400, 72},
      // as the scheduler sends it; libcups leaks when asked to mark these
      {400, 150, "print-color-mode=monochrome ColorModel=Gray media=Custom.80x100mm", 150, 400, 72},
      {1152, 100, "", 50, 576, 72},  // fitted to the head, proportions kept
      {300, 40, "", 40, 300, 48, "vorn-58mm.ppd"},
      {576, 100, "", 67, 384, 48, "vorn-58mm.ppd"},
      {576, 100, "media=Custom.57x100mm", 67, 384, 48, "vorn-58mm.ppd"},
      {400, 150, "", 150, 400, 64, "vorn-80mm-180dpi.ppd"},
      {576, 100, "", 89, 512, 64, "vorn-80mm-180dpi.ppd"},
      {576, 3000, "PageSize=80x297mm", 2373, 455, 72},  // shrunk to the 297 mm page
      {576, 3000, "PageSize=80x297mm", 2106, 404, 64, "vorn-80mm-180dpi.ppd"},  // at 180 dpi
  };
  for (const auto& c : cases) {
    const FilterResult run = PrintImage(FramedPng(c.width, c.height), c.options, "1",
                                        std::string(PPD_DIR "/") + c.ppd);
    EXPECT_EQ(run.exitStatus, 0) << run.messages;
    EXPECT_EQ(run.messages, "PAGE: 1 1\nINFO: Printing Completed!\n");
    const PrintedRaster printed = DecodePrintedRaster(run.printer);
    EXPECT_EQ(printed.widthBytes, c.widthBytes) << c.width << " " << c.ppd;
    const InkExtent ink = InkExtentOf(printed);
    EXPECT_NEAR(ink.rows(), c.rows, 1) << c.width << " " << c.ppd;
    EXPECT_NEAR(ink.dots(), c.dots, 1) << c.width << " " << c.ppd;
    EXPECT_NEAR(ink.firstDot, (c.widthBytes * 8 - c.dots) / 2, 1) << c.width << " " << c.ppd;
  }
}

TEST(ImageFilter, EachCopyIsCutOffAndTheDrawerOpensOnce) {
  const FilterResult one = PrintImage(FramedPng(16, 2), "Cut=CutMedia");
  const FilterResult two =
      PrintImage(FramedPng(16, 2), "Cut=CutMedia CashDrawer=CashDrawerBefore", "2");
  ASSERT_EQ(one.exitStatus, 0);
  const std::string prologue = "\x1b@\x12#\x08", pulse("\x1bp\0\x19\xfa", 5);
  const std::string page = one.printer.substr(prologue.size(), one.printer.size() -
                                                                   prologue.size() - kCut.size());
  EXPECT_EQ(ToHex(two.printer), ToHex(prologue + pulse + page + kCut + page + kCut));
  EXPECT_EQ(two.messages, "PAGE: 1 1\nPAGE: 2 1\nINFO: Printing Completed!\n");
}

// Read whole before the first printer byte: nothing prints, the drawer stays shut.
TEST(ImageFilter, DamagedImagesPrintNothing) {
  const std::string png = FramedPng(200, 200);
  TempPath jpeg;
  ASSERT_EQ(Shell("pdftoppm -r 50 -jpeg -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(jpeg.path()))
                .status,
            0);
  const std::string jpg = ReadFile(jpeg.path() + ".jpg");
  const struct {
    std::string bytes, message;
  } cases[] = {
      {png.substr(0, png.size() / 2), "ERROR: The PNG image is damaged: Read Error.\n"},
      {jpg.substr(0, jpg.size() / 2), "ERROR: The JPEG image is damaged: it ends early.\n"},
      {"GIF89a", "ERROR: The image is neither PNG nor JPEG.\n"},
  };
  for (const auto& c : cases) {
    const FilterResult run = PrintImage(c.bytes, "Cut=CutMedia CashDrawer=CashDrawerBefore");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.messages, c.message);
    EXPECT_EQ(run.printer, "");
  }
  const FilterResult whole = PrintImage(jpg);
  EXPECT_EQ(whole.exitStatus, 0) << whole.messages;
  EXPECT_GT(InkExtentOf(DecodePrintedRaster(whole.printer)).rows(), 100);
}

// An image whose dots spell real-time commands prints without them, long bands and short.
TEST(ImageFilter, NoBandSpellsARealTimeCommand) {
  const std::vector<std::string> rows = RowsSpellingRealTimeCommands();
  TempPath png;
  WriteDotsPng(png.path(), rows);
  for (const char* options : {"Cut=CutMedia", "Cut=CutMedia Bands=ShortBands"}) {
    const FilterResult run = PrintImage(ReadFile(png.path()), options);
    ASSERT_EQ(run.exitStatus, 0) << run.messages;
    const PrintedRaster printed = DecodePrintedRaster(run.printer);
    EXPECT_EQ(printed.rows.size(), rows.size()) << options;
    EXPECT_EQ(RealTimeFault(printed, rows), "") << options;
  }
}

}  // namespace
