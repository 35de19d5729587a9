// The raster page check of both front ends, on a page's header before any of its rows is read:
// the pixels the head rows take (1-bit black, 8-bit grey, chunked), and the page's limits (at most
// four of the widest head's rows wide, at most the longest page long once fitted to the head).
#pragma once

#include <cstdint>

#include "printer_models.h"

// Colour spaces and orders as the CUPS and PWG raster formats number them.
inline constexpr unsigned kRasterSpaceW = 0, kRasterSpaceK = 3, kRasterSpaceSW = 18;
inline constexpr unsigned kRasterOrderChunked = 0;

// Four of the widest head's rows: a 600 dpi page of the 80 mm roll fits; a wider row costs more
// to fit to the head than any receipt needs.
inline constexpr unsigned kMaxRasterDots = 4 * kWideHeadDots;

struct RasterPageShape {
  unsigned bitsPerColor, bitsPerPixel, colorSpace, colorOrder;
  uint64_t width, height, bytesPerLine;
  double widthPoints;  // the page's, 0 for the raster's own
};

enum class RasterPageFault { None, Unsupported, TooWide, TooLong };

// 1-bit rows, 1 black; else 8-bit grey, 0 black unless the space is K.
bool IsOneBitBlack(const RasterPageShape& page);
bool ZeroIsBlack(const RasterPageShape& page);
// Whether the page prints on the model's head.
RasterPageFault CheckRasterPage(const PrinterModel& model, const RasterPageShape& page);
// The rows the page prints, fitted to the head as the head rows fit it.
long PrintedRows(const PrinterModel& model, const RasterPageShape& page);
