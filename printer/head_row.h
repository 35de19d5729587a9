// One row of a page to one row of the print head: centred on the head (a wider row loses equal
// parts at both edges, a narrower one gets white at both sides), grey turned into dots.
#pragma once

#include <cstdint>

inline constexpr int kNarrowHeadDots = 384;  // the 58 mm roll's
inline constexpr int kWideHeadDots = 576;    // the widest head, which sizes every row buffer
inline constexpr int kMaxHeadBytes = kWideHeadDots / 8;

// Pages narrower than this print on the 58 mm roll's head, where the queue names no model.
inline constexpr double kWideHeadFromMm = 70.0;

// Rows of 1-bit dots, 1 = black, the leftmost dot in the top bit of the first byte.
void BitRowToHead(const uint8_t* row, int width, int headDots, uint8_t* head);

// The grey dither's neighbourhood: the row being dithered and the rows above it, this many dots to
// each side. It looks only back, so that a row's dots leave as soon as the row comes in.
inline constexpr int kDitherWindowRows = 11;
inline constexpr int kDitherWindowSide = 7;

// What the grey dither carries from row to row of a page, in fixed buffers the widest head sizes.
// Start it again for every page and every copy: the same rows then give the same dots.
struct GreyDither {
  long rows;        // rows taken since the start: the serpentine's direction
  int whiteRows;    // white rows in a row, up to the window's height
  int newest;       // the ring slot of the row taken last
  int32_t error[2][kWideHeadDots + 2];  // error carried into this row and into the next
    // The window's last rows of ink (0 white, 255 black), each dot's side of its own middle grey,
  // and how often that side changes between it and its right and upper neighbours.
  uint8_t ink[kDitherWindowRows][kWideHeadDots];
  uint8_t dark[kDitherWindowRows][kWideHeadDots];
  uint8_t changes[kDitherWindowRows][kWideHeadDots];
  uint8_t flat[kDitherWindowRows][kWideHeadDots];  // 1 where a dot's ink is its right neighbour's
  // The window's columns: sums over its rows.
  int32_t sum[kWideHeadDots], squares[kWideHeadDots], changeSum[kWideHeadDots], flatSum[kWideHeadDots];
};

void StartGreyDither(GreyDither& dither);

// Rows of 8-bit grey. `zeroIsBlack` for the W and SW colour spaces, not for K. Pure black and pure
// white map exactly, and a white row gives no dots. Where the neighbourhood holds two grey levels
// alone (a code, a tinted text), the row is thresholded at their middle, so that it stays crisp;
// elsewhere error diffusion keeps the tone of the whole range.
void GreyRowToHead(GreyDither& dither, const uint8_t* row, int width, bool zeroIsBlack,
                   int headDots, uint8_t* head);
