// The grey dither's error weights: variable-coefficient error diffusion, which spreads a dot's error
// with shares that depend on its grey level, so that each level's dots lie as evenly as that level
// allows. The shares were chosen at key levels by the study under bench/ (dither-study --weights),
// as the ones whose flat grey looks closest to the grey when blurred as the eye blurs a 203 dpi
// print, and run straight between key levels; a level and its complement share them.
#pragma once

#include <cstdint>

// Out of 256: to the next dot in the row, to the dot below and behind, the rest to the dot below.
struct KeyWeights {
  int level, next, behind;
};
inline constexpr KeyWeights kKeyWeights[] = {
    {0, 80, 160},
    {1, 80, 160},
    {4, 160, 48},
    {8, 144, 32},
    {16, 112, 64},
    {24, 96, 64},
    {32, 96, 96},
    {44, 96, 48},
    {56, 80, 64},
    {64, 96, 96},
    {72, 64, 48},
    {85, 96, 48},
    {96, 96, 80},
    {102, 128, 64},
    {112, 128, 64},
    {120, 96, 80},
    {127, 96, 80},
    {128, 96, 80},
};

struct DitherWeights {
  uint8_t next[256], behind[256];
  constexpr DitherWeights() : next{}, behind{} {
    for (int v = 0; v < 256; v++) {
      const int level = v < 128 ? v : 255 - v;
      int k = 0;
      while (kKeyWeights[k + 1].level < level) k++;
      const KeyWeights& a = kKeyWeights[k];
      const KeyWeights& b = kKeyWeights[k + 1];
      const int span = b.level - a.level, at = level - a.level;
      next[v] = static_cast<uint8_t>((a.next * (span - at) + b.next * at + span / 2) / span);
      behind[v] = static_cast<uint8_t>((a.behind * (span - at) + b.behind * at + span / 2) / span);
    }
  }
};
inline constexpr DitherWeights kDitherWeights;
