// CUPS raster streams written with libcups's raster writer, and the printer bytes the raster
// encoder is expected to make of them.
#pragma once

#include <cups/raster.h>

#include <string>
#include <vector>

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

// A row of `bytes` bytes, each `fill`.
inline std::string Row(size_t bytes, char fill) { return std::string(bytes, fill); }

// GS v 0 with its header for `rows` rows of `rowBytes` bytes each.
inline std::string Band(const std::vector<std::string>& rows) {
  const size_t width = rows.empty() ? 0 : rows[0].size();
  std::string band = "\x1dv0";
  band += std::string(1, '\0') + static_cast<char>(width & 0xFF) + static_cast<char>(width >> 8) +
          static_cast<char>(rows.size() & 0xFF) + static_cast<char>(rows.size() >> 8);
  for (const std::string& row : rows) band += row;
  return band;
}

inline std::string Feed(int dots) {
  std::string feed;
  for (; dots > 0; dots -= 255)
    feed += "\x1bJ" + std::string(1, static_cast<char>(dots > 255 ? 255 : dots));
  return feed;
}
