// Decodes the raster part of a printer stream; the other commands the filters send are stepped
// over by their length.
#include "printed_raster.h"

#include <algorithm>
#include <cstring>

namespace {

// Walks the stream once from its start, appending the rows of bands and feeds in the order they
// come, while kSkipped gives the whole length of commands that add no rows. Any other byte is
// stepped over singly, and a band with too little data ends the walk, keeping the rows so far.
struct Skip {
  const char* prefix;
  size_t length;  // the whole command
};

// Prefixes must hold no NUL, since strlen measures them; the length adds the parameters, 2 + 3 for
// ESC p.
constexpr Skip kSkipped[] = {{"\x1b@", 2},  {"\x12#", 3},    {"\x12T", 2}, {"\x1dVB", 4},
                             {"\x1dVA", 4}, {"\x10\x04", 3}, {"\x1bp", 5}, {"\x1bt", 3}};

bool StartsWith(const std::string& stream, size_t at, const char* prefix, size_t length) {
  // `at` must not pass the stream's end, or the unsigned subtraction wraps.
  return stream.size() - at >= length && memcmp(stream.data() + at, prefix, length) == 0;
}

}  // namespace

PrintedRaster DecodePrintedRaster(const std::string& stream) {
  PrintedRaster raster;
  for (size_t at = 0; at < stream.size();) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data() + at);
    const size_t left = stream.size() - at;
    if (StartsWith(stream, at, "\x1dv0", 3) && left >= 8) {
      // Low byte first: 48, 0 is 48 bytes, 384 dots.
      const int widthBytes = bytes[4] | bytes[5] << 8, height = bytes[6] | bytes[7] << 8;
      const size_t size = static_cast<size_t>(widthBytes) * height;
      if (left - 8 < size) {
        raster.error = "band of " + std::to_string(widthBytes) + " x " + std::to_string(height) +
                       " bytes cut short";
        return raster;
      }
      // Taken before the rows are pushed, so the size is the band's first row.
      raster.bandRows.emplace_back(static_cast<int>(raster.rows.size()), height);
      for (int row = 0; row < height; row++)
        raster.rows.push_back(
            stream.substr(at + 8 + static_cast<size_t>(row) * widthBytes, widthBytes));
      raster.widthBytes = std::max(raster.widthBytes, widthBytes);
      raster.bands++;
      raster.tallestBand = std::max(raster.tallestBand, height);
      at += 8 + size;
      continue;
    }
    if (StartsWith(stream, at, "\x1bJ", 2) && left >= 3) {
      raster.rows.insert(raster.rows.end(), bytes[2], std::string());
      raster.feeds++;
      at += 3;
      continue;
    }
    size_t step = 1;
    for (const Skip& skip : kSkipped)
      if (StartsWith(stream, at, skip.prefix, strlen(skip.prefix)) && left >= skip.length) {
        step = skip.length;
        // Both GS entries are cuts; another kind added there would count too.
        raster.cuts += skip.prefix[0] == 0x1d;
        break;
      }
    at += step;
  }
  return raster;
}
