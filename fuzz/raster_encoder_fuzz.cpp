// Fuzz target: the raster encoder against its own output. Rows of pure black and white, 1-bit or
// 8-bit, go through the head rows and the encoder; the bands and feeds, decoded back into rows,
// must be the input's rows centred on the head, with the blank paper at both ends left out, and
// no band may spell a real-time command: a band differs from the rows meant only where they spell
// one, by two dots at most for each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "printed_raster.h"
#include "printer_models.h"
#include "raster_encoder.h"
#include "real_time_bands.h"

namespace {

[[noreturn]] void Mismatch(const char* what) {
  fprintf(stderr, "raster oracle: %s\n", what);
  abort();
}

bool DotAt(const std::vector<uint8_t>& bits, int x) { return bits[x / 8] & (0x80 >> (x % 8)); }

// The head row as the model sees it: dot by dot, centred, "" when blank.
std::string ModelRow(const std::vector<uint8_t>& bits, int width, int headDots) {
  std::string head(headDots / 8, '\0');
  const int shift = (width - headDots) / 2;  // source dot of head dot 0 when wider
  const int pad = (headDots - width) / 2;    // head dot of source dot 0 when narrower
  bool inked = false;
  for (int h = 0; h < headDots; h++) {
    const int x = width >= headDots ? h + shift : h - pad;
    if (x < 0 || x >= width || !DotAt(bits, x)) continue;
    head[h / 8] |= static_cast<char>(0x80 >> (h % 8));
    inked = true;
  }
  return inked ? head : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int headDots = kPrinterModels[(data[0] >> 4) % std::size(kPrinterModels)].headDots;
  const bool shortBands = data[0] & 2, keepLength = data[0] & 4, grey = data[0] & 8;
  const int width = 1 + ((data[1] | data[2] << 8) % 800);
  const size_t rowBytes = (width + 7) / 8;
  data += 3;
  size -= 3;

  std::string printed;
  RasterEncoder encoder;
  const PrinterSink sink{[](void* context, const unsigned char* bytes, size_t length) {
                           static_cast<std::string*>(context)->append(
                               reinterpret_cast<const char*>(bytes), length);
                         },
                         [](void*) {}, &printed};
  StartRasterJob(encoder, sink, shortBands, keepLength);
  StartRasterPage(encoder, headDots);
  std::vector<std::string> model;
  std::vector<uint8_t> bits(rowBytes), greys(width);
  uint8_t head[kMaxHeadBytes];
  GreyDither dither;
  StartGreyDither(dither);
  for (size_t at = 0; at + rowBytes <= size; at += rowBytes) {
    bits.assign(data + at, data + at + rowBytes);
    if (width % 8) bits[rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
    if (grey) {
      for (int x = 0; x < width; x++) greys[x] = DotAt(bits, x) ? 0 : 255;
      if (GreyRowToHead(dither, greys.data(), width, true, headDots, head)) EncodeRow(encoder, head);
    } else {
      BitRowToHead(bits.data(), width, headDots, head);
      EncodeRow(encoder, head);
    }
    model.push_back(ModelRow(bits, width, headDots));
  }
  while (FinishGreyDither(dither, headDots, head)) EncodeRow(encoder, head);
  FinishRasterPage(encoder);

  if (!keepLength) {
    while (!model.empty() && model.back().empty()) model.pop_back();
    size_t first = 0;
    while (first < model.size() && model[first].empty()) first++;
    model.erase(model.begin(), model.begin() + first);
  }
  const PrintedRaster decoded = DecodePrintedRaster(printed);
  if (!decoded.error.empty()) Mismatch(decoded.error.c_str());
  if (decoded.rows.size() != model.size()) Mismatch("not as many rows as the input");
  if (RealTimeSequencesInBands(decoded) != 0) Mismatch("a band spells a real-time command");
  std::vector<bool> inBand(model.size());
  for (const auto& [first, height] : decoded.bandRows) {
    const std::vector<std::string> meant(model.begin() + first, model.begin() + first + height);
    std::string data;
    for (const std::string& row : meant) data += row;
    const std::vector<std::string> got(decoded.rows.begin() + first,
                                       decoded.rows.begin() + first + height);
    if (DotsChanged(got, meant) > 2 * RealTimeSequencesIn(data, true))
      Mismatch("a band differs from the input's rows beyond its real-time commands");
    for (int row = first; row < first + height; row++) inBand[row] = true;
  }
  for (size_t row = 0; row < model.size(); row++)
    if (!inBand[row] && decoded.rows[row] != model[row]) Mismatch("a fed row is not blank");
  if (decoded.tallestBand > (shortBands ? kShortBandRows : kLongBandRows))
    Mismatch("band too tall");
  return 0;
}
