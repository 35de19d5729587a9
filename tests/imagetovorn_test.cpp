// imagetovorn: PNG and JPEG files to the printer bytes: the image's size and place on the head,
// the page's length, copies, and damaged files that print nothing.
#include <gtest/gtest.h>

#include <functional>

#include "filter_runner.h"
#include "image_page.h"
#include "lying_images.h"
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

// A PNG with an alpha channel: 8-bit grey and alpha, or RGBA, `pixels` given as (level, alpha).
void WriteAlphaPng(const std::string& path, int width, int height, bool rgba,
                   const std::function<std::pair<int, int>(int, int)>& pixel) {
  FILE* file = fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_GRAY_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row;
  for (int y = 0; y < height; y++) {
    row.clear();
    for (int x = 0; x < width; x++) {
      const auto [level, alpha] = pixel(x, y);
      row.insert(row.end(), rgba ? 3 : 1, static_cast<png_byte>(level));
      row.push_back(static_cast<png_byte>(alpha));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(file);
}

// A logo on a transparent background whose colour is black: the background prints white, the
// logo black.
TEST(ImageFilter, TransparentBackgroundPrintsWhite) {
  for (bool rgba : {false, true}) {
    TempPath png;
    WriteAlphaPng(png.path(), 100, 60, rgba, [](int x, int y) {
      const bool logo = x >= 40 && x < 60 && y >= 10 && y < 30;
      return std::pair{0, logo ? 255 : 0};
    });
    const FilterResult run = PrintImage(ReadFile(png.path()));
    ASSERT_EQ(run.exitStatus, 0) << run.messages;
    const PrintedRaster printed = DecodePrintedRaster(run.printer);
    const InkExtent ink = InkExtentOf(printed);
    EXPECT_EQ(ink.rows(), 20) << rgba;
    EXPECT_EQ(ink.dots(), 20) << rgba;
    EXPECT_EQ(ink.firstDot, (576 - 100) / 2 + 40) << rgba;
    for (const std::string& row : printed.rows) {
      int dots = 0;
      for (unsigned char byte : row) dots += __builtin_popcount(byte);
      EXPECT_EQ(dots, row.empty() ? 0 : 20) << rgba;
    }
  }
}

// `-o landscape` is orientation-requested=4: turned a quarter counter-clockwise, the image's right
// edge on top, so that its top-left corner prints at the bottom left.
TEST(ImageFilter, LandscapeTurnsAsOrientationFourDoes) {
  std::vector<std::vector<png_byte>> rows(40, std::vector<png_byte>(120, 255));
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 120; x++)
      if (y == 0 || y == 39 || x == 0 || x == 119 || (x < 10 && y < 10)) rows[y][x] = 0;
  TempPath png;
  WriteGreyPng(png.path(), rows);
  const std::string image = ReadFile(png.path());
  const FilterResult landscape = PrintImage(image, "Cut=CutMedia landscape");
  const FilterResult four = PrintImage(image, "Cut=CutMedia orientation-requested=4");
  ASSERT_EQ(four.exitStatus, 0) << four.messages;
  EXPECT_EQ(ToHex(landscape.printer), ToHex(four.printer));
  const PrintedRaster turned = DecodePrintedRaster(four.printer);
  const InkExtent ink = InkExtentOf(turned);
  EXPECT_EQ(ink.rows(), 120);
  EXPECT_EQ(ink.dots(), 40);
  const int left = ink.firstDot;
  for (int y = 1; y < 119; y++) {  // inside the frame, the corner's block: the last ten rows
    const std::string& row = turned.rows[ink.firstRow + y];
    EXPECT_EQ(Dot(row, left + 5), y >= 110) << y;
    EXPECT_EQ(Dot(row, left + 34), false) << y;
  }
  EXPECT_NE(ToHex(PrintImage(image).printer), ToHex(four.printer));  // upright, it differs
}

// An image longer than its page is shrunk to it, both ways: one-pixel lines stay one row each and
// land on the rows of the shrink's ratio.
TEST(ImageFilter, ThinLinesOnAShrunkPageLandOnTheirRows) {
  const int lines[] = {0, 1000, 1500, 2999};
  std::vector<std::vector<png_byte>> rows(3000, std::vector<png_byte>(576, 255));
  for (int line : lines) rows[line].assign(576, 0);
  TempPath png;
  WriteGreyPng(png.path(), rows);
  const FilterResult run = PrintImage(ReadFile(png.path()), "Cut=CutMedia PageSize=80x297mm");
  ASSERT_EQ(run.exitStatus, 0) << run.messages;
  const PrintedRaster printed = DecodePrintedRaster(run.printer);
  const double ratio = 2374.0 / 3000;  // 297 mm at 203 dpi
  std::vector<int> inked;
  for (int y = 0; y < static_cast<int>(printed.rows.size()); y++)
    if (!printed.rows[y].empty()) inked.push_back(y);
  ASSERT_EQ(inked.size(), std::size(lines)) << printed.rows.size();
  for (size_t i = 0; i < inked.size(); i++) {
    EXPECT_NEAR(inked[i], lines[i] * ratio, 1.0) << lines[i];
    int dots = 0;
    for (unsigned char byte : printed.rows[inked[i]]) dots += __builtin_popcount(byte);
    EXPECT_NEAR(dots, 576 * ratio, 1.0) << lines[i];  // the width shrinks as much
  }
}

// The size a file declares is checked before anything is decoded: the app takes the same code.
TEST(ImageFilter, ImagesThatDeclareTooManyPixelsAreRefusedCheaply) {
  const struct {
    std::string bytes, message;
  } cases[] = {
      {ProgressiveJpegStart(20000, 20000, true),
       "ERROR: The JPEG image is too large: 20000 x 20000 pixels.\n"},
      // few enough pixels, but a progressive decoder's coefficients for them take 150 MB
      {ProgressiveJpegStart(5000, 5000, false),
       "ERROR: The JPEG image is too large: 5000 x 5000 pixels.\n"},
      {PngStart(60000, 60000), "ERROR: The PNG image is too large: 60000 x 60000 pixels.\n"},
  };
  for (const auto& c : cases) {
    const FilterResult run = PrintImage(c.bytes, "Cut=CutMedia CashDrawer=CashDrawerBefore");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.messages, c.message);
    EXPECT_EQ(run.printer, "");
    EXPECT_LT(run.peakKiB, 150 * 1024);
  }
}

}  // namespace

namespace {

// An image's place on both front ends comes from one rule: the head, the page the job names (the
// longest page at most), the turn and the fit.
TEST(ImagePlacementRule, HeadLengthTurnAndFit) {
  const PrinterModel& narrow = kPrinterModels[0];
  const PrinterModel& at180 = kPrinterModels[2];
  const struct {
    const char* name;
    const PrinterModel& model;
    double lengthMm;
    int orientation;
    bool fit;
    ImagePlacement placement;
  } cases[] = {
      {"no page named: up to 3 m", kDefaultPrinterModel, 0, 3, false, {576, 0, false, 23976}},
      {"the 297 mm page named", kDefaultPrinterModel, 297, 3, false, {576, 0, false, 2374}},
      {"a page longer than 3 m named: 3 m", kDefaultPrinterModel, 5000, 3, false,
       {576, 0, false, 23976}},
      {"landscape, fitted, 58 mm", narrow, 0, 4, true, {384, 1, true, 23976}},
      {"reverse landscape at 180 dpi", at180, 0, 5, false, {512, 3, false, 21260}},
      {"upside down", at180, 0, 6, false, {512, 2, false, 21260}},
  };
  for (const auto& c : cases) {
    const ImagePlacement p = PlacementOnPage(c.model, c.lengthMm, c.orientation, c.fit);
    EXPECT_EQ(p.headDots, c.placement.headDots) << c.name;
    EXPECT_EQ(p.quarterTurns, c.placement.quarterTurns) << c.name;
    EXPECT_EQ(p.fitToPage, c.placement.fitToPage) << c.name;
    EXPECT_EQ(p.maxRows, c.placement.maxRows) << c.name;
  }
}

}  // namespace
