// The bands of a printer stream checked for real-time commands: none spelled in any of them, and the
// rows printed as meant but for a dot or two where one was broken.
#pragma once

#include <string>
#include <vector>

#include "printed_raster.h"
#include "real_time_checks.h"

// A band's data: its rows one after the other, as the printer receives them.
inline std::string BandData(const PrintedRaster& printed, size_t band) {
  std::string data;
  const auto [first, height] = printed.bandRows[band];
  for (int row = first; row < first + height; row++) data += printed.rows[row];
  return data;
}

// The sequences left in the printed bands, the last two bytes of each band included.
inline int RealTimeSequencesInBands(const PrintedRaster& printed) {
  int found = 0;
  for (size_t band = 0; band < printed.bandRows.size(); band++)
    found += RealTimeSequencesIn(BandData(printed, band), true);
  return found;
}

// What is wrong with printed rows that were meant to be `meant`: "" when no band spells a
// sequence and the dots differ by at most two for each sequence that `meant` spells.
inline std::string RealTimeFault(const PrintedRaster& printed,
                                 const std::vector<std::string>& meant) {
  std::string all;
  for (const std::string& row : meant) all += row;
  const int spelled = RealTimeSequencesIn(all, false), left = RealTimeSequencesInBands(printed);
  const int changed = DotsChanged(printed.rows, meant);
  if (!printed.error.empty()) return printed.error;
  if (left > 0) return std::to_string(left) + " real-time commands left in the bands";
  if (changed > 2 * spelled)
    return std::to_string(changed) + " dots changed for " + std::to_string(spelled) + " commands";
  return "";
}
