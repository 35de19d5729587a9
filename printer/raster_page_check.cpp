// The raster page check: the pixel formats the head rows take and the page's limits.
#include "raster_page_check.h"

#include "page_rows.h"

bool IsOneBitBlack(const RasterPageShape& page) {
  return page.bitsPerColor == 1 && page.colorSpace == kRasterSpaceK;
}

bool ZeroIsBlack(const RasterPageShape& page) { return page.colorSpace != kRasterSpaceK; }

namespace {

bool IsGrey(const RasterPageShape& page) {
  return page.bitsPerColor == 8 && (page.colorSpace == kRasterSpaceW ||
                                    page.colorSpace == kRasterSpaceSW ||
                                    page.colorSpace == kRasterSpaceK);
}

}  // namespace

long PrintedRows(const PrinterModel& model, const RasterPageShape& page) {
  const int width = static_cast<int>(page.width);
  const long rows = static_cast<long>(page.height);
  return PageIsFitted(model, width, page.widthPoints) ? rows * model.headDots / width : rows;
}

RasterPageFault CheckRasterPage(const PrinterModel& model, const RasterPageShape& page) {
  // the line's length in 64 bits: a width that overflows the product must not pass for a short line
  const bool supported = (IsOneBitBlack(page) || IsGrey(page)) &&
                         page.bitsPerPixel == page.bitsPerColor &&
                         page.colorOrder == kRasterOrderChunked && page.width > 0 &&
                         page.height > 0 &&
                         page.bytesPerLine == (page.width * page.bitsPerPixel + 7) / 8;
  if (!supported) return RasterPageFault::Unsupported;
  if (page.width > kMaxRasterDots) return RasterPageFault::TooWide;
  if (page.height > static_cast<uint64_t>(DotsForMm(model, kLongestPageMm)) * kMaxRasterDots ||
      PrintedRows(model, page) > DotsForMm(model, kLongestPageMm))
    return RasterPageFault::TooLong;
  return RasterPageFault::None;
}
