// The raster page check of both front ends: which page headers print, and which are refused as
// unsupported, too wide or too long on each head.
#include "raster_page_check.h"

#include <gtest/gtest.h>

namespace {

RasterPageShape Grey(uint64_t width, uint64_t height, double widthPoints = 0) {
  return {8, 8, kRasterSpaceW, kRasterOrderChunked, width, height, width, widthPoints};
}

TEST(RasterPageCheck, OneRuleForEveryFrontEnd) {
  const PrinterModel& wide = kPrinterModels[1];
  const PrinterModel& at180 = kPrinterModels[2];
  RasterPageShape rgb = Grey(576, 10);
  rgb.bitsPerPixel = 24;
  RasterPageShape banded = Grey(576, 10);
  banded.colorOrder = 1;
  RasterPageShape wrapped = Grey(576, 10);
  wrapped.width = (uint64_t{1} << 32) + 576;  // a product that wraps in 32 bits
  RasterPageShape oneBitWhite{1, 1, kRasterSpaceW, kRasterOrderChunked, 576, 10, 72, 0};
  const RasterPageShape oneBitBlack{1, 1, kRasterSpaceK, kRasterOrderChunked, 576, 10, 72, 0};
  const struct {
    const char* name;
    const PrinterModel& model;
    RasterPageShape page;
    RasterPageFault fault;
  } cases[] = {
      {"8-bit grey", wide, Grey(576, 10), RasterPageFault::None},
      {"1-bit black", wide, oneBitBlack, RasterPageFault::None},
      {"1-bit white", wide, oneBitWhite, RasterPageFault::Unsupported},
      {"24 bits", wide, rgb, RasterPageFault::Unsupported},
      {"banded", wide, banded, RasterPageFault::Unsupported},
      {"no rows", wide, Grey(576, 0), RasterPageFault::Unsupported},
      {"a width that wraps", wide, wrapped, RasterPageFault::Unsupported},
      {"four heads wide", wide, Grey(2304, 10), RasterPageFault::None},
      {"wider", wide, Grey(2305, 10), RasterPageFault::TooWide},
      {"the roll 3 m long", wide, Grey(640, 23976, 226.77), RasterPageFault::None},
      {"a row longer", wide, Grey(640, 23977, 226.77), RasterPageFault::TooLong},
      {"3 m at 180 dpi", at180, Grey(567, 21260, 226.77), RasterPageFault::None},
      {"longer at 180 dpi", at180, Grey(567, 21261, 226.77), RasterPageFault::TooLong},
      {"A4 at 203 dpi fitted: 8 m of rows are 2.7 m", wide, Grey(1680, 64000), RasterPageFault::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckRasterPage(c.model, c.page), c.fault) << c.name;
}

}  // namespace
