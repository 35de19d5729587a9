// Page rows to head rows: centring, cropping, and the dither for grey.
#include "head_row.h"

#include <cstring>

namespace {

// The 8x8 Bayer matrix: each threshold once, spread so that any grey level lights evenly spaced
// dots.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Ink levels at or below kWhiteUpTo never print and at or above kBlackFrom always do; the
// dither's thresholds lie between them.
constexpr int kWhiteUpTo = 32;
constexpr int kBlackFrom = 223;

struct DitherRows {
  uint8_t threshold[8][8];
  constexpr DitherRows() : threshold{} {
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        threshold[y][x] =
            static_cast<uint8_t>(kWhiteUpTo + (kBayer[y][x] * (kBlackFrom - kWhiteUpTo) + 32) / 64);
  }
};
constexpr DitherRows kDither;

// Which source column the head's first dot takes, and the run that both cover.
struct Span {
  int source, head, length;
};

Span Centre(int width, int headDots) {
  if (width >= headDots) return {(width - headDots) / 2, 0, headDots};
  return {0, (headDots - width) / 2, width};
}

// Whole runs of paper white, the most of a long page, are recognised without the dither.
struct WhiteRuns {
  uint8_t zero[kWideHeadDots], full[kWideHeadDots];
  constexpr WhiteRuns() : zero{}, full{} {
    for (uint8_t& level : full) level = 0xFF;
  }
};
constexpr WhiteRuns kWhiteRuns;

bool IsPaperWhite(const uint8_t* source, int length, uint8_t white) {
  return memcmp(source, white ? kWhiteRuns.full : kWhiteRuns.zero, length) == 0;
}

inline void SetDot(uint8_t* head, int x) { head[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7)); }

}  // namespace

void BitRowToHead(const uint8_t* row, int width, int headDots, uint8_t* head) {
  memset(head, 0, headDots / 8);
  const Span span = Centre(width, headDots);
  int i = 0;
  if (span.source % 8 == 0 && span.head % 8 == 0) {  // whole bytes, then the last few dots
    memcpy(head + span.head / 8, row + span.source / 8, span.length / 8);
    i = span.length & ~7;
  }
  for (; i < span.length; i++)
    if (row[(span.source + i) >> 3] & (0x80 >> ((span.source + i) & 7)))
      SetDot(head, span.head + i);
}

void GreyRowToHead(const uint8_t* row, int width, bool zeroIsBlack, long y, int headDots,
                   uint8_t* head) {
  memset(head, 0, headDots / 8);
  const Span span = Centre(width, headDots);
  const uint8_t* threshold = kDither.threshold[y & 7];
  const uint8_t flip = zeroIsBlack ? 0xFF : 0x00;
  const uint8_t* source = row + span.source;
  if (IsPaperWhite(source, span.length, flip)) return;
  for (int i = 0; i < span.length; i++) {
    const int x = span.head + i;
    if ((source[i] ^ flip) > threshold[x & 7]) SetDot(head, x);
  }
}
