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

// The grey dither's neighbourhood: the rows around the row being dithered, this many dots to each
// side. A row leaves once the rows below it in its neighbourhood are in: kDitherDelayRows after it
// came (white paper leaves at once), and the page's last rows when the page is finished.
inline constexpr int kDitherWindowRows = 11;
inline constexpr int kDitherWindowSide = 7;
inline constexpr int kDitherDelayRows = kDitherWindowRows / 2;

// What the grey dither carries from row to row of a page, in fixed buffers the widest head sizes.
// Start it again for every page and every copy: the same rows then give the same dots.
struct GreyDither {
  int pending;    // rows taken and not yet given, at most kDitherDelayRows
  long given;     // rows given since the start: the serpentine's direction
  int whiteRows;  // white rows taken in a row, up to the window's height
  int sameRows;   // rows taken in a row that are the one before again, up to the window's height + 1
  bool givenPure;                     // the row given last held pure black and white alone
  uint8_t pureHead[kMaxHeadBytes];    // and these were its dots
  int newest;     // the ring slot of the row taken last
  int oldest;     // the ring slot of the oldest row not yet given
  int32_t error[2][kWideHeadDots + 2];  // error carried into the row given next and the one after
  // The window's rows of ink (0 white, 255 black), each dot's side of its neighbourhood's middle
  // grey, how often that side changes to its right and upper neighbours' (plus 4 for a solid dark
  // dot: as dark as both), and whether its ink is its right neighbour's.
  uint8_t ink[kDitherWindowRows][kWideHeadDots];
  uint8_t dark[kDitherWindowRows][kWideHeadDots];
  uint8_t changes[kDitherWindowRows][kWideHeadDots];
  uint8_t flat[kDitherWindowRows][kWideHeadDots];
  // The window's columns: sums over its rows.
  int32_t sum[kWideHeadDots], squares[kWideHeadDots], changeSum[kWideHeadDots];
  int32_t flatSum[kWideHeadDots], solidSum[kWideHeadDots];
};

void StartGreyDither(GreyDither& dither);

// Rows of 8-bit grey. `zeroIsBlack` for the W and SW colour spaces, not for K. True when `head`
// holds the next head row. Pure black and pure white map exactly, and a white row gives no dots.
// Where the neighbourhood holds two grey levels alone (a grey code, a tinted text), the dots are
// thresholded at their middle, so that they stay crisp, and so is a code's quiet zone beside it;
// elsewhere error diffusion keeps the tone of the whole range.
bool GreyRowToHead(GreyDither& dither, const uint8_t* row, int width, bool zeroIsBlack,
                   int headDots, uint8_t* head);
// The page's end: true while `head` holds one of the rows still to give.
bool FinishGreyDither(GreyDither& dither, int headDots, uint8_t* head);
