// The dither study's methods, the driver's own among them, and its measure of tone. Dots: 1 black.
#pragma once

#include <cstdint>
#include <vector>

#include "dither_pictures.h"

using Dots = std::vector<uint8_t>;

Dots ClippedOrdered(const Picture& p);  // the 8 x 8 ordered dither that white below 33, black from 223
Dots Ordered(const Picture& p);         // the 8 x 8 ordered dither over the whole range
Dots FloydSteinberg(const Picture& p);  // serpentine
// Serpentine variable-coefficient error diffusion with the weights `next`, `behind` (out of 256)
// for every level; nullptr: the driver's table.
Dots VariableCoefficients(const Picture& p, const uint8_t* next = nullptr,
                          const uint8_t* behind = nullptr);
Dots DirectBinarySearch(const Picture& p);  // from Floyd-Steinberg, swaps and toggles to a minimum
Dots Driver(const Picture& p);              // GreyRowToHead, row after row on a 576-dot head

// The mean absolute difference, in grey levels, of the dots and the picture, both blurred with a
// Gaussian of sigma 1.2 dots; `margin` dots at the edges left out.
double ToneError(const Picture& p, const Dots& dots, int margin = 0);
