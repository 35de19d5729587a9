// Build-time tool: writes the font tables of receipt_glyphs.h from the bitmap fonts, with a glyph
// for every character of every code table that the driver knows, found through iconv.
//   glyph_table_maker FONT-A FONT-A-BOLD FONT-B FONT-B-BOLD OUT.cpp
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cstdio>
#include <vector>

#include "code_pages.h"
#include "receipt_glyphs.h"

namespace {

struct Cell {
  int width, height, skipTop;  // the printer's cell, and the font's rows above it
};

// In the order of the font arguments: A, A bold, B, B bold. The generated ReceiptFont picks by the
// same order. Font B loses its top row to fit 17 rows.
constexpr Cell kCells[4] = {{12, 24, 0}, {12, 24, 0}, {9, 17, 1}, {9, 17, 1}};

// A byte of a code page as a Unicode character; 0 when the table has none there.
uint32_t Unicode(const char* page, unsigned char byte) {
  // UCS-4LE gives four bytes, lowest first, without a byte order mark: 0x80 in CP437 comes out as
  // C7 00 00 00, which is U+00C7.
  iconv_t to = iconv_open("UCS-4LE", page);
  if (to == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(byte)};
  // Zeroed, so a conversion that succeeds but writes nothing also counts as no character.
  unsigned char out[4] = {};
  char *inAt = in, *outAt = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = 4;
  const bool converted = iconv(to, &inAt, &inLeft, &outAt, &outLeft) != static_cast<size_t>(-1);
  iconv_close(to);
  return converted ? out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24 : 0;
}

// The glyph's rows in the cell: the font's baseline kept, what falls outside cut off.
bool WriteGlyph(FILE* out, FT_Face face, const Cell& cell, uint32_t character) {
  // Fails before anything is written, so the caller can still put another glyph in this one's
  // place.
  if (FT_Get_Char_Index(face, character) == 0 ||
      FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
    return false;
  const FT_GlyphSlot glyph = face->glyph;
  // FreeType gives the ascender in 64ths of a pixel.
  const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
  const int rowBytes = (cell.width + 7) / 8;
  for (int y = 0; y < cell.height; y++) {
    unsigned row = 0;
    // Turns a cell row into a bitmap row. With an ascent of 14, a bitmap_top of 10 and a skipTop
    // of 1, cell row 3 gives 3 + 1 - 4 = 0, the bitmap's first row; rows above give negative
    // numbers and stay blank.
    const int fontY = y + cell.skipTop - (ascent - glyph->bitmap_top);
    for (int x = 0; x < cell.width; x++) {
      const int fontX = x - glyph->bitmap_left;
      if (fontY < 0 || fontY >= static_cast<int>(glyph->bitmap.rows) || fontX < 0 ||
          fontX >= static_cast<int>(glyph->bitmap.width))
        continue;
      const unsigned char* bits = glyph->bitmap.buffer + fontY * glyph->bitmap.pitch;
      // Dots are packed from the top bit down, in the bitmap and in the row alike. The row has 16
      // bits, so a cell can be at most 16 dots wide.
      if (bits[fontX / 8] & (0x80 >> (fontX % 8))) row |= 0x8000u >> x;
    }
    // High byte first; cells of 12 and of 9 dots both take 2 bytes a row.
    for (int b = 0; b < rowBytes; b++) fprintf(out, "0x%02X,", (row >> (8 * (1 - b))) & 0xFF);
  }
  fprintf(out, "\n");
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) {
    fprintf(stderr, "usage: glyph_table_maker FONT-A FONT-A-BOLD FONT-B FONT-B-BOLD OUT.cpp\n");
    return 1;
  }
  // The characters: ASCII, then each table's upper half in turn, each once.
  std::vector<uint32_t> characters;
  // ASCII comes first, so the glyph of a character from 0x20 to 0x7E is its code less 0x20, which
  // the '?' fallbacks here and in the generated code rely on.
  for (uint32_t c = 0x20; c < 0x7F; c++) characters.push_back(c);
  uint16_t tables[std::size(kCodePages)][128];
  for (size_t page = 0; page < std::size(kCodePages); page++)
    for (int byte = 0x80; byte < 0x100; byte++) {
      const uint32_t c = Unicode(kCodePages[page].iconvName, static_cast<unsigned char>(byte));
      size_t index = 0;
      while (index < characters.size() && characters[index] != c) index++;
      // Tested before the append, or 0 would be added as a character of its own. Bytes without a
      // character get the glyph of '?', number 31.
      if (c == 0)
        index = '?' - 0x20;
      else if (index == characters.size())
        characters.push_back(c);
      tables[page][byte - 0x80] = static_cast<uint16_t>(index);
    }
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return 1;
  FILE* out = fopen(argv[5], "w");
  if (out == nullptr) return 1;
  fprintf(out,
          "// Made by glyph_table_maker from the bitmap fonts; not to be edited.\n"
          "#include \"receipt_glyphs.h\"\n\nnamespace {\n\n");
  for (int font = 0; font < 4; font++) {
    FT_Face face;
    // Size 0 is the first bitmap size the font holds; a font with none is refused.
    if (FT_New_Face(library, argv[1 + font], 0, &face) != 0 || FT_Select_Size(face, 0) != 0) {
      fprintf(stderr, "glyph_table_maker: cannot read %s\n", argv[1 + font]);
      return 1;
    }
    fprintf(out, "const uint8_t kGlyphs%d[] = {\n", font);
    // A glyph is found by its number times its size, 48 bytes for font A and 34 for B, so a
    // missing one must still fill its place. The '?' does that, and each font has to have it.
    for (uint32_t c : characters)
      if (!WriteGlyph(out, face, kCells[font], c)) WriteGlyph(out, face, kCells[font], '?');
    fprintf(out, "};\n\n");
    FT_Done_Face(face);
  }
  fprintf(out, "const uint16_t kTables[%zu][128] = {\n", std::size(kCodePages));
  for (const auto& table : tables) {
    fprintf(out, "{");
    for (uint16_t glyph : table) fprintf(out, "%u,", glyph);
    fprintf(out, "},\n");
  }
  fprintf(out, "};\n\nconst GlyphFont kFonts[4] = {\n");
  for (int font = 0; font < 4; font++)
    fprintf(out, "    {%d, %d, %d, kGlyphs%d},\n", kCells[font].width, kCells[font].height,
            (kCells[font].width + 7) / 8, font);
  // The generated lookup covers the upper half only: a byte below 0x80 or a page past the last
  // gives '?'.
  fprintf(out,
          "};\n\n}  // namespace\n\n"
          "const GlyphFont& ReceiptFont(int font, FontStyle style) {\n"
          "  return kFonts[(font == 1 ? 2 : 0) + (style == FontStyle::Bold ? 1 : 0)];\n}\n\n"
          "uint16_t CodePageGlyph(size_t page, unsigned char byte) {\n"
          "  return page < %zu && byte >= 0x80 ? kTables[page][byte - 0x80] : '?' - 0x20;\n}\n",
          std::size(kCodePages));
  FT_Done_FreeType(library);
  // Buffered output may fail only when it is flushed, so the close decides the exit code.
  return fclose(out) == 0 ? 0 : 1;
}
