// CUPS raster streams written with libcups's raster writer; the printer bytes the raster encoder is
// expected to make of them are in fixtures.h.
#pragma once

#include <cups/raster.h>

#include <string>
#include <vector>

#include "fixtures.h"

struct RasterPage {
  unsigned width = 576, height = 1;
  unsigned bits = 1;    // per pixel
  unsigned colors = 1;  // colours per pixel, chunked
  cups_cspace_t space = CUPS_CSPACE_K;
  cups_order_t order = CUPS_ORDER_CHUNKED;
  float widthPoints = 226.77f;    // the 80 mm roll
  std::vector<std::string> rows;  // fewer than `height`: the stream ends inside the page
};

// The stream's bytes; `compressed` picks libcups's compressed format.
std::string RasterStream(const std::vector<RasterPage>& pages, bool compressed = false);
