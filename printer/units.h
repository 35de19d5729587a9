// The unit conversions of both front ends, each rounded to the nearest whole one the same way:
// points (1/72 inch, CUPS's page sizes), millimetres, hundredths of a millimetre (IPP's media
// sizes and margins) and dots.
#pragma once

#include <cmath>

inline constexpr double kMmPerInch = 25.4;
inline constexpr double kPointsPerInch = 72;

inline double MmFromPoints(double points) { return points * kMmPerInch / kPointsPerInch; }
inline double PointsFromMm(double mm) { return mm * kPointsPerInch / kMmPerInch; }
inline double MmFromDots(long dots, int dotsPerInch) { return dots * kMmPerInch / dotsPerInch; }
// Rounded: 4 mm is 31.97 dots at 203 dpi, 32 of them.
inline long DotsFromMm(double mm, int dotsPerInch) {
  return std::lround(mm * dotsPerInch / kMmPerInch);
}
inline long DotsFromHundredthsMm(long hundredths, int dotsPerInch) {
  return DotsFromMm(hundredths / 100.0, dotsPerInch);
}
