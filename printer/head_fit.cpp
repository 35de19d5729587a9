// The darkest-pixel filter that fits a page to the head.
#include "head_fit.h"

#include <cstring>

namespace {

void Clear(HeadFit& fit) {
  memset(fit.ink, 0, sizeof fit.ink);
  fit.pending = false;
}

void MakeRow(HeadFit& fit) {
  memcpy(fit.row, fit.ink, static_cast<size_t>(fit.fittedWidth));
  fit.fittedRows++;
  Clear(fit);
}

// A fitted row is whole once the source rows that map onto it are in.
bool RowDone(HeadFit& fit) {
  fit.sourceRows++;
  fit.pending = true;
  if (fit.sourceRows * fit.scaled < (fit.fittedRows + 1) * fit.source) return false;
  MakeRow(fit);
  return true;
}

inline void Darken(uint8_t& ink, uint8_t level) {
  if (level > ink) ink = level;
}

}  // namespace

void StartHeadFit(HeadFit& fit, int width, long scaled, long source) {
  if (width * scaled > static_cast<long>(kWideHeadDots) * source) {  // never wider than a head
    scaled = kWideHeadDots;
    source = width;
  }
  fit.width = width;
  fit.scaled = scaled;
  fit.source = source;
  fit.fittedWidth = static_cast<int>((width * scaled + source - 1) / source);
  fit.sourceRows = fit.fittedRows = 0;
  Clear(fit);
}

bool AddGreyRow(HeadFit& fit, const uint8_t* row, bool zeroIsBlack) {
  const uint8_t flip = zeroIsBlack ? 0xFF : 0x00;
  for (int x = 0; x < fit.width; x++) Darken(fit.ink[x * fit.scaled / fit.source], row[x] ^ flip);
  return RowDone(fit);
}

bool AddBitRow(HeadFit& fit, const uint8_t* row) {
  for (int x = 0; x < fit.width; x++)
    if (row[x >> 3] & (0x80 >> (x & 7))) fit.ink[x * fit.scaled / fit.source] = 255;
  return RowDone(fit);
}

bool FinishHeadFit(HeadFit& fit) {
  if (!fit.pending) return false;
  MakeRow(fit);
  return true;
}
