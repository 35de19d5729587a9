// Pages wider than the head, fitted to it: rows and columns shrink by the same ratio, so that a
// page keeps its proportions and its edges. A fitted pixel takes the darkest of the pixels it
// covers: one-dot lines, frames and code modules survive the shrink. The fitted rows are ink
// levels (0 white, 255 black), ready for GreyRowToHead.
#pragma once

#include <cstdint>

#include "head_row.h"

struct HeadFit {
  int width;            // source pixels a row
  int fittedWidth;      // pixels a fitted row holds
  long scaled, source;  // the ratio fittedWidth / width, kept as two integers
  long sourceRows;      // source rows taken so far
  long fittedRows;      // fitted rows given out so far
  bool pending;         // ink holds rows not yet given out
  uint8_t ink[kWideHeadDots];
  uint8_t row[kWideHeadDots];  // the fitted row, once ready
};

// A page of `width` pixels a row shrunk by `scaled / source` (at most 1).
void StartHeadFit(HeadFit& fit, int width, long scaled, long source);
// Each takes one source row; true when fit.row holds a fitted row.
bool AddGreyRow(HeadFit& fit, const uint8_t* row, bool zeroIsBlack);
bool AddBitRow(HeadFit& fit, const uint8_t* row);
// True when the rows taken since the last fitted row make one more.
bool FinishHeadFit(HeadFit& fit);
