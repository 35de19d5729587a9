// What the tests of every binary share, with no CUPS, PAPPL or printer-side header: the printer
// bytes that the tests expect, spelled out here rather than taken from the code under test, and
// their hex form.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// GS V B 0: feed and partial cut, the end of every receipt.
inline const std::string kCut("\x1dVB\0", 4);
inline const std::string kCutHex = "1D 56 42 00";

// "1B 40 1D ..." for the bytes.
inline std::string ToHex(const std::string& bytes) {
  std::string hex;
  char byte[4];
  for (unsigned char c : bytes) {
    snprintf(byte, sizeof byte, hex.empty() ? "%02X" : " %02X", c);
    hex += byte;
  }
  return hex;
}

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

// ESC J feeds of `dots` dots in all, 255 at most each.
inline std::string Feed(int dots) {
  std::string feed;
  for (; dots > 0; dots -= 255)
    feed += "\x1bJ" + std::string(1, static_cast<char>(dots > 255 ? 255 : dots));
  return feed;
}
