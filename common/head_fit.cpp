// The box filter that fits a page to the head.
#include "head_fit.h"

#include <cstring>

namespace {

void Clear(HeadFit& fit) {
  memset(fit.sums, 0, sizeof fit.sums);
  memset(fit.counts, 0, sizeof fit.counts);
  fit.pending = false;
}

void MakeRow(HeadFit& fit) {
  for (int x = 0; x < fit.fittedWidth; x++)
    fit.row[x] = static_cast<uint8_t>(fit.counts[x] ? fit.sums[x] / fit.counts[x] : 0);
  fit.fittedRows++;
  Clear(fit);
}

// A fitted row is whole once the source rows that map onto it are in.
bool RowDone(HeadFit& fit) {
  fit.sourceRows++;
  fit.pending = true;
  // Cross-multiplied to stay in integers: at 2/3, source rows 1 and 2 make the first fitted row (4
  // >= 3), row 3 the second (6 >= 6).
  if (fit.sourceRows * fit.scaled < (fit.fittedRows + 1) * fit.source) return false;
  MakeRow(fit);
  return true;
}

}  // namespace

void StartHeadFit(HeadFit& fit, int width, long scaled, long source) {
  // The replaced ratio also drives RowDone, so height shrinks along with width.
  if (width * scaled > static_cast<long>(kWideHeadDots) * source) {  // never wider than a head
    scaled = kWideHeadDots;
    source = width;
  }
  fit.width = width;
  fit.scaled = scaled;
  fit.source = source;
  // Rounded up so the last dot's column fits: 4 dots at 2/3 give 3 columns, and dot 3 lands in
  // column 2.
  fit.fittedWidth = static_cast<int>((width * scaled + source - 1) / source);
  fit.sourceRows = fit.fittedRows = 0;
  Clear(fit);
}

bool AddGreyRow(HeadFit& fit, const uint8_t* row, bool zeroIsBlack) {
  // Sums count darkness, 255 for black, matching AddBitRow's set bits.
  const uint8_t flip = zeroIsBlack ? 0xFF : 0x00;
  for (int x = 0; x < fit.width; x++) {
    const long column = x * fit.scaled / fit.source;
    fit.sums[column] += row[x] ^ flip;
    fit.counts[column]++;
  }
  return RowDone(fit);
}

bool AddBitRow(HeadFit& fit, const uint8_t* row) {
  for (int x = 0; x < fit.width; x++) {
    const long column = x * fit.scaled / fit.source;
    if (row[x >> 3] & (0x80 >> (x & 7))) fit.sums[column] += 255;
    fit.counts[column]++;
  }
  return RowDone(fit);
}

bool FinishHeadFit(HeadFit& fit) {
  // Leftover rows are averaged over their own count, so a short last row isn't lightened.
  if (!fit.pending) return false;
  MakeRow(fit);
  return true;
}
