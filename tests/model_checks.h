// Each printer model as a user expects it to print, for both front ends: the documents (a frame at
// the edges of what a page prints, framed images) and the checks on the printed dots (the band's
// width, the ink centred on the head, the frame's edges kept).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "receipt_documents.h"

struct ModelCase {
  const char* driver;  // the app's
  const char* ppd;     // under vorn/
  int rollMm, headDots, dpi;
  double ppdMarginMm;  // what the PPD leaves of the roll: the head's width to the page
  double appMarginMm;  // what the app announces: whole millimetres
};

inline const ModelCase kModelCases[] = {
    {"vorn_58mm", "vorn-58mm.ppd", 58, 384, 203, (58 - 384 * 25.4 / 203) / 2, 5},
    {"vorn_80mm", "vorn.ppd", 80, 576, 203, (80 - 576 * 25.4 / 203) / 2, 4},
    {"vorn_80mm_180dpi", "vorn-80mm-180dpi.ppd", 80, 512, 180, (80 - 512 * 25.4 / 180) / 2, 4},
};

// A page `widthMm` wide and 100 mm long with a frame of 1 mm lines whose outer edges lie `marginMm`
// inside the page's sides and 4 mm inside its top and bottom.
inline std::string FramePdf(double widthMm, double marginMm) {
  const double w = widthMm - 2 * marginMm, l = 92;
  return SimplePdf(widthMm, 100,
                   {{{marginMm, 4, w, 1},
                     {marginMm, 95, w, 1},
                     {marginMm, 4, 1, l},
                     {widthMm - marginMm - 1, 4, 1, l}}});
}

// A white PNG with a black frame round its edge.
inline void WriteFramedPng(const std::filesystem::path& path, int width, int height) {
  std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(width, 255));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      if (y == 0 || y == height - 1 || x == 0 || x == width - 1) rows[y][x] = 0;
  WriteGreyPng(path, rows);
}

// The printed frame: bands of the model's head, `dots` wide (within `slack`) and centred on the
// head, both of its sides inked halfway down.
inline void ExpectFrameOnHead(const PrintedRaster& printed, const ModelCase& model, double dots,
                              const std::string& what, double slack = 3) {
  EXPECT_EQ(printed.error, "") << what;
  EXPECT_EQ(printed.widthBytes, model.headDots / 8) << what;
  const InkExtent ink = InkExtentOf(printed);
  ASSERT_GE(ink.firstRow, 0) << what << ": nothing printed";
  const double expected = std::min(dots, static_cast<double>(model.headDots));
  EXPECT_NEAR(ink.dots(), expected, slack) << what;
  EXPECT_NEAR(ink.firstDot, model.headDots - 1 - ink.lastDot, 2) << what << ": not centred";
  const std::string& middle = printed.rows[(ink.firstRow + ink.lastRow) / 2];
  const auto inkedNear = [&](int x) {
    return Dot(middle, x - 1) || Dot(middle, x) || Dot(middle, x + 1);
  };
  EXPECT_TRUE(inkedNear(ink.firstDot + 1) && inkedNear(ink.lastDot - 1)) << what << ": a side lost";
}

// The width in dots of `mm` at the model's resolution.
inline double Dots(const ModelCase& model, double mm) { return mm * model.dpi / 25.4; }

// A document, the lp options it is printed with, and how wide its ink prints.
struct PrintCase {
  std::string document, options;
  double dots;
};

// Frames at the printable edges of the roll, and of both ends of the custom widths, for a front end
// that leaves `marginMm` at each side.
inline std::vector<PrintCase> FrameCases(const ModelCase& model, double marginMm) {
  const std::string roll = std::to_string(model.rollMm);
  const double custom = 57;  // the narrowest custom width
  return {
      {FramePdf(model.rollMm, marginMm), "", Dots(model, model.rollMm - 2 * marginMm)},
      {FramePdf(custom, marginMm), "-o media=Custom.57x100mm", Dots(model, custom - 2 * marginMm)},
      {FramePdf(model.rollMm, marginMm), "-o media=Custom." + roll + "x100mm",
       Dots(model, model.rollMm - 2 * marginMm)}};
}
