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

// Rows of 8-bit grey. `zeroIsBlack` for the W and SW colour spaces, not for K. Pure black and pure
// white map exactly; near them the row is thresholded, so text and codes stay sharp; in between an
// ordered dither on row `y` renders the grey as a dot pattern.
void GreyRowToHead(const uint8_t* row, int width, bool zeroIsBlack, long y, int headDots,
                   uint8_t* head);
