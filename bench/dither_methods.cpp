// The study's methods and the blurred-tone measure.
#include "dither_methods.h"

#include <algorithm>
#include <cmath>

#include "dither_weights.h"
#include "head_row.h"

namespace {

constexpr double kSigma = 1.2;
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

std::vector<double> Kernel(double sigma, int radius) {
  std::vector<double> k(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; i++) sum += k[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& v : k) v /= sum;
  return k;
}

// Separable blur, the edges repeated.
std::vector<double> Blur(const std::vector<double>& in, int w, int h) {
  const int radius = 4;
  const std::vector<double> k = Kernel(kSigma, radius);
  std::vector<double> across(in.size()), out(in.size());
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double s = 0;
      for (int i = -radius; i <= radius; i++) s += k[i + radius] * in[y * w + std::clamp(x + i, 0, w - 1)];
      across[y * w + x] = s;
    }
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      double s = 0;
      for (int i = -radius; i <= radius; i++) s += k[i + radius] * across[std::clamp(y + i, 0, h - 1) * w + x];
      out[y * w + x] = s;
    }
  return out;
}

Dots Diffuse(const Picture& p, const uint8_t* next, const uint8_t* behind, bool floydSteinberg) {
  const int w = p.width, h = p.height;
  Dots dots(p.ink.size());
  std::vector<double> here(w + 2), below(w + 2);
  for (int y = 0; y < h; y++) {
    std::fill(below.begin(), below.end(), 0);
    const bool forward = y % 2 == 0;
    const int step = forward ? 1 : -1;
    for (int i = 0; i < w; i++) {
      const int x = forward ? i : w - 1 - i;
      const int v = p.at(x, y);
      const double wanted = v + here[x + 1];
      const bool dot = wanted >= 128;
      dots[y * w + x] = dot;
      const double e = wanted - (dot ? 255 : 0);
      if (floydSteinberg) {
        here[x + 1 + step] += e * 7 / 16;
        below[x + 1 - step] += e * 3 / 16;
        below[x + 1] += e * 5 / 16;
        below[x + 1 + step] += e * 1 / 16;
      } else {
        const double n = next[v] / 256.0, b = behind[v] / 256.0;
        here[x + 1 + step] += e * n;
        below[x + 1 - step] += e * b;
        below[x + 1] += e * (1 - n - b);
      }
    }
    std::swap(here, below);
  }
  return dots;
}

}  // namespace

Dots ClippedOrdered(const Picture& p) {
  Dots dots(p.ink.size());
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      dots[y * p.width + x] = p.at(x, y) > 32 + (kBayer[y & 7][x & 7] * (223 - 32) + 32) / 64;
  return dots;
}

Dots Ordered(const Picture& p) {
  Dots dots(p.ink.size());
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      dots[y * p.width + x] = p.at(x, y) * 64 > kBayer[y & 7][x & 7] * 255 + 127;
  return dots;
}

Dots FloydSteinberg(const Picture& p) { return Diffuse(p, nullptr, nullptr, true); }

Dots VariableCoefficients(const Picture& p, const uint8_t* next, const uint8_t* behind) {
  return Diffuse(p, next ? next : kDitherWeights.next, behind ? behind : kDitherWeights.behind, false);
}

Dots DirectBinarySearch(const Picture& p) {
  const int w = p.width, h = p.height, r = 7;
  // The blur's autocorrelation, and that of the blur with the error of the dots so far.
  const std::vector<double> k = Kernel(kSigma * std::sqrt(2.0), r);
  std::vector<double> cpp((2 * r + 1) * (2 * r + 1));
  for (int j = -r; j <= r; j++)
    for (int i = -r; i <= r; i++) cpp[(j + r) * (2 * r + 1) + i + r] = k[i + r] * k[j + r];
  const auto pp = [&](int dx, int dy) {
    return std::abs(dx) > r || std::abs(dy) > r ? 0.0 : cpp[(dy + r) * (2 * r + 1) + dx + r];
  };
  Dots dots = FloydSteinberg(p);
  std::vector<double> cep(p.ink.size(), 0);
  const auto addAt = [&](int x0, int y0, double a) {
    for (int y = std::max(0, y0 - r); y <= std::min(h - 1, y0 + r); y++)
      for (int x = std::max(0, x0 - r); x <= std::min(w - 1, x0 + r); x++)
        cep[y * w + x] += a * pp(x - x0, y - y0);
  };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) addAt(x, y, dots[y * w + x] - p.at(x, y) / 255.0);
  for (int pass = 0; pass < 12; pass++) {
    long changed = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const int m = y * w + x;
        const double a0 = dots[m] ? -1 : 1;
        double best = 2 * a0 * cep[m] + pp(0, 0);
        int bestX = -1, bestY = -1;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            const int x2 = x + dx, y2 = y + dy;
            if ((dx == 0 && dy == 0) || x2 < 0 || x2 >= w || y2 < 0 || y2 >= h) continue;
            const int m2 = y2 * w + x2;
            if (dots[m2] == dots[m]) continue;
            const double a1 = -a0;
            const double d = 2 * a0 * cep[m] + 2 * a1 * cep[m2] + 2 * pp(0, 0) + 2 * a0 * a1 * pp(dx, dy);
            if (d < best) best = d, bestX = x2, bestY = y2;
          }
        if (best >= -1e-12) continue;
        dots[m] ^= 1;
        addAt(x, y, a0);
        if (bestX >= 0) {
          dots[bestY * w + bestX] ^= 1;
          addAt(bestX, bestY, -a0);
        }
        changed++;
      }
    if (changed == 0) break;
  }
  return dots;
}

Dots Driver(const Picture& p) {
  Dots dots(p.ink.size());
  GreyDither dither;
  StartGreyDither(dither);
  uint8_t head[kMaxHeadBytes];
  int given = 0;
  const auto keep = [&] {
    for (int x = 0; x < p.width; x++) dots[given * p.width + x] = head[x >> 3] >> (7 - (x & 7)) & 1;
    given++;
  };
  for (int y = 0; y < p.height; y++)
    if (GreyRowToHead(dither, &p.ink[static_cast<size_t>(y) * p.width], p.width, false, kWideHeadDots, head))
      keep();
  while (FinishGreyDither(dither, kWideHeadDots, head)) keep();
  return dots;
}

double ToneError(const Picture& p, const Dots& dots, int margin) {
  std::vector<double> source(p.ink.begin(), p.ink.end()), printed(dots.size());
  for (size_t i = 0; i < dots.size(); i++) printed[i] = dots[i] * 255.0;
  const std::vector<double> a = Blur(source, p.width, p.height), b = Blur(printed, p.width, p.height);
  double sum = 0;
  long n = 0;
  for (int y = margin; y < p.height - margin; y++)
    for (int x = margin; x < p.width - margin; x++, n++)
      sum += std::abs(a[y * p.width + x] - b[y * p.width + x]);
  return sum / n;
}
