// What a printer stream prints as raster: GS v 0 bands as rows of dots, ESC J feeds as white rows.
// For the listing's picture, the tests and the fuzz oracle.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct PrintedRaster {
  int widthBytes = 0;             // the widest band's
  std::vector<std::string> rows;  // each row's dots, leftmost in the top bit; "" for a fed row
  int bands = 0, feeds = 0, cuts = 0;
  int tallestBand = 0;
  std::vector<std::pair<int, int>> bandRows;  // each band's first row in `rows`, and its height
  std::string error;  // set when a band's header promises more data than the stream holds
};

PrintedRaster DecodePrintedRaster(const std::string& stream);
