// The study's pictures: shapes supersampled for their anti-aliased edges, noise from a fixed hash.
#include "dither_pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kWidth = 576;

Picture Blank(int width, int height, uint8_t level) {
  Picture p;
  p.width = width;
  p.height = height;
  p.ink.assign(static_cast<size_t>(width) * height, level);
  return p;
}

// A fixed hash of a position, 0 to 1.
double Hash(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

// Smooth noise: the hash on a grid `cell` dots apart, interpolated.
double SmoothNoise(double x, double y, double cell, int seed) {
  const double gx = x / cell, gy = y / cell;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  const double fx = gx - ix, fy = gy - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a * (1 - sx) + b * sx) * (1 - sy) + (c * (1 - sx) + d * sx) * sy;
}

uint8_t Level(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Paints `level` where `inside` holds, weighted by the share of 8 x 8 sub-dots inside.
void Paint(Picture& p, int x0, int y0, int x1, int y1, double level,
           const std::function<bool(double, double)>& inside) {
  for (int y = std::max(0, y0); y < std::min(p.height, y1); y++)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); x++) {
      int in = 0;
      for (int sy = 0; sy < 8; sy++)
        for (int sx = 0; sx < 8; sx++) in += inside(x + (sx + 0.5) / 8, y + (sy + 0.5) / 8);
      if (in == 0) continue;
      const double share = in / 64.0;
      p.at(x, y) = Level(p.at(x, y) * (1 - share) + level * share);
    }
}

// A module grid (true = ink) drawn `module` dots a module, with `quiet` modules around it.
Picture Modules(const std::vector<std::vector<bool>>& set, double module, int height, uint8_t ink,
                uint8_t ground, int quiet) {
  const int columns = static_cast<int>(set[0].size()), rows = static_cast<int>(set.size());
  const int width = kWidth;
  const double left = (width - columns * module) / 2;
  const int tall = height > 0 ? height : static_cast<int>(std::ceil((rows + 2 * quiet) * module));
  const double top = height > 0 ? quiet * module : quiet * module;
  Picture p = Blank(width, tall + static_cast<int>(2 * quiet * module * (height > 0)), ground);
  const double codeRows = height > 0 ? height : rows * module;
  Paint(p, 0, 0, p.width, p.height, ink, [&](double x, double y) {
    const int c = static_cast<int>(std::floor((x - left) / module));
    if (c < 0 || c >= columns || y < top || y >= top + codeRows) return false;
    const int r = height > 0 ? 0 : static_cast<int>(std::floor((y - top) / module));
    return r < rows && set[r][c];
  });
  return p;
}

}  // namespace

Picture Gradient() {
  Picture p = Blank(kWidth, 240, 0);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const double t = x / double(p.width - 1);
      p.at(x, y) = Level(y < 80 ? 255 * t : y < 160 ? 64 * t : 191 + 64 * t);
    }
  return p;
}

Picture Photo() {
  Picture p = Blank(kWidth, 400, 0);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const double sky = 30 + 90 * y / 400.0 + 25 * SmoothNoise(x, y, 90, 1);
      p.at(x, y) = Level(sky);
    }
  // A shaded disc: dark, lit from the top left.
  const double cx = 190, cy = 200, r = 120;
  Picture shade = p;
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      const double d = std::hypot(x - cx + 40, y - cy + 40) / (2 * r);
      shade.at(x, y) = Level(140 + 110 * std::min(1.0, d));
    }
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++) {
      int in = 0;
      for (int s = 0; s < 16; s++) in += std::hypot(x + (s % 4 + .5) / 4 - cx, y + (s / 4 + .5) / 4 - cy) < r;
      p.at(x, y) = Level(p.at(x, y) * (1 - in / 16.0) + shade.at(x, y) * in / 16.0);
    }
  // A pale block with a soft edge, and a textured band along the bottom.
  for (int y = 40; y < 200; y++)
    for (int x = 380; x < 540; x++) {
      const double edge = std::min({x - 380.0, 540.0 - x, y - 40.0, 200.0 - y}) / 6;
      const double w = std::min(1.0, edge);
      p.at(x, y) = Level(p.at(x, y) * (1 - w) + (12 + 20 * (x - 380) / 160.0) * w);
    }
  for (int y = 300; y < 400; y++)
    for (int x = 330; x < kWidth; x++) {
      const double texture = 128 + 70 * (SmoothNoise(x, y, 3, 2) - 0.5) + 50 * (SmoothNoise(x, y, 9, 3) - 0.5);
      p.at(x, y) = Level(texture);
    }
  for (int y = 0; y < p.height; y++)  // grain
    for (int x = 0; x < p.width; x++) p.at(x, y) = Level(p.at(x, y) + 8 * (Hash(x, y, 4) - 0.5));
  return p;
}

Picture Logo() {
  Picture p = Blank(kWidth, 240, 0);
  const double widths[] = {0.5, 1, 1.5, 2, 2.5};
  for (int i = 0; i < 5; i++) {
    const double w = widths[i], x0 = 30.3 + i * 14.0, y0 = 20.6 + i * 10.0;
    Paint(p, 0, 0, p.width, p.height, 255, [&](double x, double y) {
      const bool upright = x >= x0 && x < x0 + w && y > 10 && y < 110;
      const bool across = y >= y0 + 110 && y < y0 + 110 + w && x > 20 && x < 120;
      return upright || across;
    });
    Paint(p, 0, 0, p.width, p.height, 255, [&](double x, double y) {  // slanted
      const double d = std::abs((x - 150 - i * 14) - (y - 20) * 0.4) * std::cos(std::atan(0.4));
      return d < w / 2 && y > 15 && y < 220;
    });
  }
  Paint(p, 260, 20, 420, 110, 51, [](double x, double y) { return x >= 260.5 && x < 419.5 && y >= 20.5 && y < 109.5; });
  Paint(p, 260, 130, 420, 220, 102, [](double x, double y) { return x >= 260.5 && x < 419.5 && y >= 130.5 && y < 219.5; });
  Paint(p, 430, 20, 570, 230, 102, [](double x, double y) { return std::hypot(x - 500, y - 80) < 55; });
  Paint(p, 430, 20, 570, 230, 255, [](double x, double y) {
    const double d = std::hypot(x - 500, y - 180);
    return d < 40 && d > 28;
  });
  return p;
}

Picture GreyQr(const std::string& text, double module, uint8_t ink, uint8_t ground) {
  QRcode* qr = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  std::vector<std::vector<bool>> set(qr->width, std::vector<bool>(qr->width));
  for (int y = 0; y < qr->width; y++)
    for (int x = 0; x < qr->width; x++) set[y][x] = qr->data[y * qr->width + x] & 1;
  QRcode_free(qr);
  return Modules(set, module, 0, ink, ground, 4);
}

Picture GreyCode128(const std::string& text, double module, uint8_t ink, uint8_t ground) {
  zint_symbol* symbol = ZBarcode_Create();
  symbol->symbology = BARCODE_CODE128;
  ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  std::vector<std::vector<bool>> set(1, std::vector<bool>(symbol->width));
  for (int x = 0; x < symbol->width; x++) set[0][x] = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
  ZBarcode_Delete(symbol);
  return Modules(set, module, 60, ink, ground, 10);
}

Picture Text(const std::vector<std::string>& lines, double points) {
  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face);
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points * 64), 203, 203);
  const int lineDots = static_cast<int>(face->size->metrics.height >> 6);
  Picture p = Blank(kWidth, lineDots * static_cast<int>(lines.size() + 1), 0);
  for (size_t i = 0; i < lines.size(); i++) {
    int pen = 12;
    const int base = lineDots * static_cast<int>(i + 1);
    for (unsigned char c : lines[i]) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      for (unsigned r = 0; r < g->bitmap.rows; r++)
        for (unsigned col = 0; col < g->bitmap.width; col++) {
          const int x = pen + g->bitmap_left + static_cast<int>(col), y = base - g->bitmap_top + static_cast<int>(r);
          if (x >= 0 && x < p.width && y >= 0 && y < p.height)
            p.at(x, y) = std::max(p.at(x, y), g->bitmap.buffer[r * g->bitmap.pitch + col]);
        }
      pen += static_cast<int>(g->advance.x >> 6);
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return p;
}
