// The printer's two fonts as bitmaps, made at build time from Debian's bitmap fonts (Terminus
// 12 x 24 for font A, the X11 fixed 9 x 18 less its top row for font B), and which glyph each byte
// of each code table prints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code_pages.h"

struct GlyphFont {
  int width, height;      // the cell, in dots
  int rowBytes;           // a glyph row's bytes, leftmost dot in the top bit
  const uint8_t* glyphs;  // glyph i at i * height * rowBytes
};

enum class FontStyle : uint8_t { Regular, Bold };

// Font A (0) and font B (1), regular and bold.
const GlyphFont& ReceiptFont(int font, FontStyle style);

inline constexpr int kAsciiGlyphs = 0x7F - 0x20;  // glyph i is byte 0x20 + i, in every table
// The glyph that `byte` (0x80 to 0xFF) prints from code page `page` (an entry of kCodePages).
uint16_t CodePageGlyph(size_t page, unsigned char byte);
