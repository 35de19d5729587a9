// The renderer's state machine on the stream reader's events: the print modes, the line buffer
// (filled as text and bit images come, printed at a line feed), and blocks drawn straight onto
// the paper (raster images, graphics, codes).
#include "receipt_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "receipt_glyphs.h"

namespace {

using Run = void (*)(ReceiptRender&, const EscPosCommand&);

void SetDot(uint8_t* row, int x) { row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
bool DotAt(const uint8_t* row, int x) { return row[x / 8] & (0x80 >> (x % 8)); }

// The command's parameter i, after its prefix.
int Param(const EscPosCommand& command, size_t i) {
  // The prefix length is measured with strlen, so parameter 0 of ESC a 1 is head[2]. A parameter
  // beyond headLength reads as 0, which lets handlers ask for one without checking that it came.
  const size_t at = strlen(command.info->prefix) + i;
  return at < command.headLength ? command.head[at] : 0;
}

// Two parameters joined low byte first: 0x40 0x02 gives 0x0240, or 576.
int Word(const EscPosCommand& command, size_t i) {
  return Param(command, i) | Param(command, i + 1) << 8;
}

// The linear search keeps the lines unique and in the order they first came up, so a command
// repeated a thousand times still takes one line.
void Note(std::vector<std::string>& list, const std::string& line) {
  if (std::find(list.begin(), list.end(), line) == list.end()) list.push_back(line);
}

void Drawn(ReceiptRender& r, const EscPosCommand& command) { Note(r.drawn, command.info->name); }

void NotDrawn(ReceiptRender& r, const EscPosCommand& command, const char* why) {
  Note(r.notDrawn, std::string(command.info->name) + ": " + why);
}

// One sixth of an inch in dots, rounded to the nearest: 203 dpi gives 206 / 6 = 34, and 180 dpi
// gives 30.
int DefaultLineSpacing(const PrinterModel& model) { return (model.dotsPerInch + 3) / 6; }

// Shared by StartReceiptRender and ESC @. Besides the modes it drops the stored QR data and
// graphics, by setting their lengths to 0 and leaving the bytes in place. It reads the model, so
// r.model must be set first.
void ResetModes(ReceiptRender& r) {
  r.font = 0;
  r.widthScale = r.heightScale = 1;
  r.underline = 0;
  r.align = 0;
  r.lineSpacing = DefaultLineSpacing(*r.model);
  r.rightSpacing = 0;
  r.emphasis = r.reverse = false;
  r.codePage = 0;  // PC437
  r.leftMargin = 0;
  r.areaWidth = r.model->headDots;
  r.tabCount = 0;
  r.barHeight = 162;
  r.barWidth = 3;
  r.barTextPosition = 0;
  r.barTextFont = 0;
  r.qrModule = 3;
  r.qrLevel = 0;
  r.qrLength = 0;
  r.graphicsRows = 0;
}

// The dots must be wiped as well as the position, because characters and column images only ever
// set dots in the line and never clear them.
void ClearLine(ReceiptRender& r) {
  memset(r.line, 0, sizeof r.line);
  r.lineX = r.lineHeight = 0;
  r.lineUsed = false;
}

// Where the print area starts and how wide it is on the head.
int AreaLeft(const ReceiptRender& r) { return std::min(r.leftMargin, r.model->headDots); }
int AreaWidth(const ReceiptRender& r) {
  // Both margins are cut to the head here and not where they are set, so GS L and GS W may come in
  // either order with any value. The width can be 0 but not negative.
  return std::min(r.areaWidth, r.model->headDots - AreaLeft(r));
}

// A block `width` dots wide placed as the justification says.
int BlockLeft(const ReceiptRender& r, int width, int align) {
  const int room = std::max(AreaWidth(r) - width, 0);
  return AreaLeft(r) + (align == 1 ? room / 2 : align == 2 ? room : 0);
}

// The line's dots onto the paper, then the feed that makes `feed` dots in all.
void PrintLine(ReceiptRender& r, int feed) {
  // A line that holds nothing has no height, so only the feed is left of it.
  const int height = r.lineUsed ? r.lineHeight : 0;
  // The whole line is shifted at once when it prints, since its final width, lineX, is known only
  // then.
  const int shift = BlockLeft(r, r.lineX, r.lineAlign);
  for (int fromTop = 0; fromTop < height; fromTop++) {
    uint8_t* row = AddPictureRow(r.picture);
    if (row == nullptr) break;
    // The line's rows count up from the bottom while paper is filled from the top, so the highest
    // row goes out first.
    const uint8_t* source = r.line[height - 1 - fromTop];
    for (int x = 0; x < r.lineX; x++)
      if (DotAt(source, x) && shift + x < r.model->headDots) SetDot(row, shift + x);
  }
  // The line's own rows count towards the feed: 24 rows at a feed of 34 leave 10 white ones. A
  // line of 48 rows gets none and takes its full height, so tall text never overlaps the next
  // line.
  AddWhiteRows(r.picture, std::max(feed - height, 0));
  ClearLine(r);
}

void StartLineItem(ReceiptRender& r, int height) {
  // The justification is fixed by the first item in a line; an ESC a that comes later in the same
  // line takes effect from the next one.
  if (!r.lineUsed) r.lineAlign = r.align;
  r.lineUsed = true;
  // The tallest item decides the line's height. Tabs and position commands pass 0: they mark the
  // line as used without making it taller.
  r.lineHeight = std::max(r.lineHeight, std::min(height, kLineRows));
}

// Text: each character's cell in the line, scaled, bottom-aligned; a character that does not fit
// the line prints it first.
void DrawCharacter(ReceiptRender& r, unsigned char byte) {
  const GlyphFont& font = ReceiptFont(r.font, r.emphasis ? FontStyle::Bold : FontStyle::Regular);
  const int cellWidth = (font.width + r.rightSpacing) * r.widthScale;
  const int cellHeight = std::min(font.height * r.heightScale, kLineRows);
  // The full line must print before StartLineItem, which would otherwise keep the old line's
  // justification and height. In an area of 576 dots, a 24-dot cell at 560 would end at 584, so it
  // opens a new line at 0.
  if (r.lineUsed && r.lineX + cellWidth > AreaWidth(r)) PrintLine(r, r.lineSpacing);
  // A cell wider than the whole area would not fit an empty line either, so the character is
  // dropped. Past this check each dot of the cell lies inside the area.
  if (cellWidth > AreaWidth(r)) return;
  StartLineItem(r, cellHeight);
  // Below 0x20 only a barcode's readable text has characters: they show as spaces.
  const size_t glyph = byte >= 0x80               ? CodePageGlyph(r.codePage, byte)
                       : byte < 0x20 || byte == 0x7F ? 0
                                                     : byte - 0x20;
  // Glyphs lie one after another, beginning with the space as glyph 0, so 'A' (0x41) is glyph 33.
  // Each takes height times rowBytes bytes.
  const uint8_t* bits = font.glyphs + glyph * font.height * font.rowBytes;
  for (int y = 0; y < cellHeight; y++) {
    // Cells of all heights share row 0 as their foot, which is what aligns small and large
    // characters at the bottom.
    uint8_t* row = r.line[cellHeight - 1 - y];
    const uint8_t* glyphRow = bits + (y / r.heightScale) * font.rowBytes;
    for (int x = 0; x < cellWidth; x++) {
      const int glyphX = x / r.widthScale;
      // Columns past the font's width are the right spacing and have no glyph dots, yet the
      // underline and the reversal below still cover them, so both run on unbroken between
      // characters.
      bool dot = glyphX < font.width && (glyphRow[glyphX / 8] & (0x80 >> (glyphX % 8)));
      // The underline's thickness is in dots and does not grow with the character scale: 2 sets
      // the cell's two lowest rows.
      if (r.underline > 0 && cellHeight - 1 - y < r.underline) dot = true;
      // Reversal comes after the underline, so the underline turns white on the black cell.
      if (r.reverse) dot = !dot;
      if (dot) SetDot(row, r.lineX + x);
    }
  }
  r.lineX += cellWidth;
}

// The tab stops: ESC D's, or every eight characters.
void Tab(ReceiptRender& r) {
  const GlyphFont& font = ReceiptFont(r.font, FontStyle::Regular);
  const int character = (font.width + r.rightSpacing) * r.widthScale;
  int next = -1;
  // The next multiple of eight characters strictly beyond the position. With characters 12 dots
  // wide the stops lie 96 dots apart, so both 96 and 100 go to 192.
  if (r.tabCount == 0) next = (r.lineX / (8 * character) + 1) * 8 * character;
  // EndTabs stores the stops in rising order, so the first one beyond the position is the nearest.
  // They are kept in characters and turned into dots here, with the character width in force at
  // the tab.
  for (int i = 0; i < r.tabCount && next < 0; i++)
    if (r.tabs[i] * character > r.lineX) next = r.tabs[i] * character;
  // With no stop left, or one outside the area, the tab does nothing. A stop exactly at the area's
  // end is taken, and the next character then wraps.
  if (next < 0 || next > AreaWidth(r)) return;
  StartLineItem(r, 0);
  r.lineX = next;
}

// ESC * m nL nH: columns of 8 dots (each 3 rows tall) or of 24, a dot or two wide, in the line.
void StartColumnImage(ReceiptRender& r, const EscPosCommand& command) {
  const int m = Param(command, 0);
  if (m != 0 && m != 1 && m != 32 && m != 33) {
    NotDrawn(r, command, "a density this printer does not have");
    // The data still arrives after a refused mode; -1 makes ColumnImageByte and EndColumnImage
    // ignore it.
    r.imageMode = -1;
    return;
  }
  Drawn(r, command);
  r.imageMode = m;
  r.imageWidthScale = (m == 0 || m == 32) ? 2 : 1;
  // Both kinds of column end up 24 rows tall, 8 dots of 3 rows or 24 dots of 1, so the height does
  // not depend on the mode.
  StartLineItem(r, 24);
}

// The index runs over the whole image, and lineX stays at the image's left edge until
// EndColumnImage moves it. In the tall modes byte 7 is therefore column 2, part 1.
void ColumnImageByte(ReceiptRender& r, uint8_t byte, uint64_t index) {
  if (r.imageMode < 0) return;
  const bool tall = r.imageMode >= 32;
  const int bytesPerColumn = tall ? 3 : 1;
  const long column = static_cast<long>(index / bytesPerColumn);
  const int part = static_cast<int>(index % bytesPerColumn);
  const int x = r.lineX + static_cast<int>(column) * r.imageWidthScale;
  if (x + r.imageWidthScale > AreaWidth(r)) return;  // the printer drops what overhangs
  for (int bit = 0; bit < 8; bit++) {
    if (!(byte & (0x80 >> bit))) continue;
    // The top bit is the upper dot. In the 8-dot modes bit 2 fills rows 6 to 8; in the 24-dot
    // modes bit 2 of part 1 is row 10 alone. Rows are counted from the top here, hence 23 - y in
    // the line buffer.
    const int top = tall ? part * 8 + bit : bit * 3;
    for (int y = top; y < top + (tall ? 1 : 3); y++)
      for (int dx = 0; dx < r.imageWidthScale; dx++) SetDot(r.line[23 - y], x + dx);
  }
}

void EndColumnImage(ReceiptRender& r, const EscPosCommand& command) {
  if (r.imageMode < 0) return;
  // The advance follows the column count the command declares, not the bytes that came, and stops
  // at the area's end because overhanging columns were not drawn.
  const int width = Word(command, 1) * r.imageWidthScale;
  r.lineX = std::min(r.lineX + width, AreaWidth(r));
}

// A row of an image's source dots onto the paper, scaled, from `left`.
void ImageRowOut(ReceiptRender& r, const uint8_t* dots, int widthDots, int left, int widthScale,
                 int heightScale) {
  // Dots are clipped at the print area's right edge, not the head's, so an image too wide for the
  // area loses its right side and is not shrunk.
  const int areaEnd = AreaLeft(r) + AreaWidth(r);
  for (int copy = 0; copy < heightScale; copy++) {
    uint8_t* row = AddPictureRow(r.picture);
    if (row == nullptr) return;
    for (int x = 0; x < widthDots; x++) {
      if (!DotAt(dots, x)) continue;
      for (int dx = 0; dx < widthScale; dx++) {
        const int at = left + x * widthScale + dx;
        if (at < areaEnd) SetDot(row, at);
      }
    }
  }
}

// GS v 0 m xL xH yL yH: rows of dots printed as they come, m 1 and 3 twice as wide, 2 and 3
// twice as tall.
void StartRasterImage(ReceiptRender& r, const EscPosCommand& command) {
  // Only the low four bits count, so the digits '0' to '3' (48 to 51) work like 0 to 3.
  const int m = Param(command, 0) & 0x0F;
  if (m > 3) {
    NotDrawn(r, command, "a mode this printer does not have");
    // A row of 0 bytes tells RasterImageByte to skip the data of a refused image. An image that
    // declares no width is skipped the same way.
    r.imageRowBytes = 0;
    return;
  }
  Drawn(r, command);
  // Image rows go straight to the paper, so text still waiting in the line has to print first or
  // it would come out below the image.
  if (r.lineUsed) PrintLine(r, r.lineSpacing);
  r.imageWidthScale = (m & 1) ? 2 : 1;
  r.imageHeightScale = (m & 2) ? 2 : 1;
  r.imageRowBytes = Word(command, 1);
  r.imageLeft = BlockLeft(r, r.imageRowBytes * 8 * r.imageWidthScale, r.align);
  memset(r.imageRow, 0, sizeof r.imageRow);
}

void RasterImageByte(ReceiptRender& r, uint8_t byte, uint64_t index) {
  if (r.imageRowBytes == 0) return;
  // With 48 bytes a row, byte 100 is column 4 of the third row.
  const int column = static_cast<int>(index % r.imageRowBytes);
  // Bytes beyond the head's width are dropped but still counted, which keeps the following rows in
  // step.
  if (column < kMaxHeadBytes) r.imageRow[column] = byte;
  // A row is printed when its last byte comes, so a row cut short by the end of the data never
  // reaches the paper.
  if (column + 1 < r.imageRowBytes) return;
  const int widthDots = std::min(r.imageRowBytes, kMaxHeadBytes) * 8;
  ImageRowOut(r, r.imageRow, widthDots, r.imageLeft, r.imageWidthScale, r.imageHeightScale);
  memset(r.imageRow, 0, sizeof r.imageRow);
}

// GS ( L and GS 8 L: m fn, and for fn 112 (raster) and 113 (columns) a bx by c xL xH yL yH
// before the dots, which go to the print buffer; fn 50 (or 2) prints it.
constexpr size_t kGraphicsHeader = 10;

bool StoresGraphics(const ReceiptRender& r) {
  return r.dataLength >= 2 && (r.data[1] == 112 || r.data[1] == 113);
}

void GraphicsByte(ReceiptRender& r, uint8_t byte, uint64_t index) {
  if (index < kGraphicsHeader) {
    r.data[index] = byte;
    r.dataLength = index + 1;
    // The size and scales are read once, when the tenth byte completes the header. Storing a new
    // image wipes the one before it. dataLength stays at 10 from here on, and EndGraphics uses
    // that to tell a whole header from a short one.
    if (index + 1 == kGraphicsHeader && StoresGraphics(r)) {
      r.graphicsWidth = r.data[6] | r.data[7] << 8;
      r.graphicsRows = std::min(r.data[8] | r.data[9] << 8, kMaxGraphicsRows);
      r.graphicsWidthScale = r.data[3] == 2 ? 2 : 1;
      r.graphicsHeightScale = r.data[4] == 2 ? 2 : 1;
      memset(r.graphics, 0, sizeof r.graphics);
    }
    return;
  }
  if (!StoresGraphics(r) || r.data[2] != 48 || r.data[5] != 49) return;  // one colour, the first
  const uint64_t at = index - kGraphicsHeader;
  const int widthDots = std::min(r.graphicsWidth, kMaxHeadBytes * 8);
  if (r.data[1] == 112) {
    // Rows are padded to whole bytes: 100 dots take 13.
    const int rowBytes = (r.graphicsWidth + 7) / 8;
    if (rowBytes == 0) return;  // an image of no width draws nothing
    const long row = static_cast<long>(at / rowBytes);
    const int column = static_cast<int>(at % rowBytes);
    if (row < r.graphicsRows && column < kMaxHeadBytes) r.graphics[row][column] = byte;
    return;
  }
  // The column length comes from the declared height, not from graphicsRows, which is capped. A
  // height of 3000 has 375 bytes a column; counting by the capped 2400 rows would take 300 and put
  // the later columns in the wrong places.
  const int columnBytes = ((r.data[8] | r.data[9] << 8) + 7) / 8;
  if (columnBytes == 0) return;
  const int x = static_cast<int>(at / columnBytes);
  const int part = static_cast<int>(at % columnBytes);
  if (x >= widthDots) return;
  // The top bit is the upper dot, so bit 3 of part 2 is row 19. Rows beyond the buffer are
  // dropped.
  for (int bit = 0; bit < 8; bit++)
    if ((byte & (0x80 >> bit)) && part * 8 + bit < r.graphicsRows)
      SetDot(r.graphics[part * 8 + bit], x);
}

void EndGraphics(ReceiptRender& r, const EscPosCommand& command) {
  if (r.dataLength < 2 || r.data[0] != 48) {
    NotDrawn(r, command, "a function it does not know");
    return;
  }
  const int fn = r.data[1];
  // Storing puts nothing on the paper; it only notes whether the image could be kept. The dots
  // appear when fn 50 or 2 comes.
  if (StoresGraphics(r)) {
    if (r.dataLength < kGraphicsHeader || r.data[2] != 48) {
      NotDrawn(r, command, "multi-tone graphics");
      // Without rows, a later print function has nothing to put out for this image.
      r.graphicsRows = 0;
    } else if (r.data[5] != 49) {
      NotDrawn(r, command, "graphics in a second colour");
    } else {
      Drawn(r, command);
    }
    return;
  }
  if (fn == 50 || fn == 2) {
    Drawn(r, command);
    if (r.lineUsed) PrintLine(r, r.lineSpacing);
    const int widthDots = std::min(r.graphicsWidth, kMaxHeadBytes * 8);
    const int left = BlockLeft(r, widthDots * r.graphicsWidthScale, r.align);
    for (int row = 0; row < r.graphicsRows; row++)
      ImageRowOut(r, r.graphics[row], widthDots, left, r.graphicsWidthScale, r.graphicsHeightScale);
    // Printing uses the buffer up: a second print function without new graphics adds no rows.
    r.graphicsRows = 0;
    return;
  }
  char why[64];
  snprintf(why, sizeof why, "function %d (stored or NV graphics, settings)", fn);
  NotDrawn(r, command, why);
}

// A code's modules as a block of dots, `scale` wide and `height` tall each.
void DrawModules(ReceiptRender& r, const CodeModules& code, int scale, int height) {
  const int width = code.width * scale;
  const int left = BlockLeft(r, width, r.align);
  for (int y = 0; y < code.rows; y++)
    for (int copy = 0; copy < height; copy++) {
      uint8_t* row = AddPictureRow(r.picture);
      if (row == nullptr) return;
      // Each module covers `scale` dots: at scale 3, dots 6 to 8 come from module 2.
      for (int x = 0; x < width && left + x < r.model->headDots; x++)
        if (code.set[y * code.width + x / scale]) SetDot(row, left + x);
    }
}

// The barcode's readable text in its own line, centred under (or over) the bars.
void DrawBarcodeText(ReceiptRender& r, const char* text, int barsWidth) {
  const int savedFont = r.font, savedWidth = r.widthScale, savedHeight = r.heightScale,
            savedUnderline = r.underline, savedSpacing = r.rightSpacing;
  const bool savedEmphasis = r.emphasis, savedReverse = r.reverse;
  r.font = r.barTextFont;
  r.widthScale = r.heightScale = 1;
  r.underline = r.rightSpacing = 0;
  r.emphasis = r.reverse = false;
  const GlyphFont& font = ReceiptFont(r.font, FontStyle::Regular);
  const int textWidth = static_cast<int>(strlen(text)) * font.width;
  const int barsLeft = BlockLeft(r, barsWidth, r.align) - AreaLeft(r);
  StartLineItem(r, font.height);
  // lineX below already includes the bars' offset in the area, so the line itself must print from
  // the left; justifying it again would shift the text twice. For bars of 200 dots centred in 576,
  // barsLeft is 188, and a text of 144 dots starts at 188 + 28 = 216.
  r.lineAlign = 0;
  r.lineX = std::max(barsLeft + (barsWidth - textWidth) / 2, 0);
  for (const char* c = text; *c != '\0'; c++) DrawCharacter(r, static_cast<unsigned char>(*c));
  PrintLine(r, font.height);
  r.font = savedFont;
  r.widthScale = savedWidth;
  r.heightScale = savedHeight;
  r.underline = savedUnderline;
  r.rightSpacing = savedSpacing;
  r.emphasis = savedEmphasis;
  r.reverse = savedReverse;
}

constexpr const char* kBarcodeNames[] = {"UPC-A", "UPC-E",   "EAN-13", "EAN-8",  "CODE39",
                                         "ITF",   "CODABAR", "CODE93", "CODE128"};

void EndBarcode(ReceiptRender& r, const EscPosCommand& command) {
  const int m = Param(command, 0);
  // Two numberings lead to the same systems: 0 to 6 and 65 to 73, so 4 and 69 are both CODE39.
  const int system = m >= 65 ? m - 65 : m;
  if ((m < 65 && m > 6) || system > 8) {
    NotDrawn(r, command, "a barcode system it does not know");
    return;
  }
  size_t length = r.dataLength;
  // In the lower numbering a zero byte ends the data; it is not part of the code.
  if (m < 65 && length > 0 && r.data[length - 1] == 0) length--;
  char error[128] = "";
  if (!BarcodeModules(static_cast<BarcodeSystem>(system), r.data, length, r.code, error)) {
    Note(r.notDrawn, std::string(command.info->name) + " " + kBarcodeNames[system] +
                         ": data the printer refuses (" + error + ")");
    return;
  }
  const int width = r.code.width * r.barWidth;
  // Refusals come before anything is printed, so a barcode that fails leaves the waiting line as
  // it was.
  if (width > AreaWidth(r)) {
    Note(r.notDrawn, std::string(command.info->name) + " " + kBarcodeNames[system] +
                         ": wider than the print area, which the printer does not print");
    return;
  }
  Note(r.drawn, std::string(command.info->name) + " " + kBarcodeNames[system]);
  if (r.lineUsed) PrintLine(r, r.lineSpacing);
  char text[sizeof r.code.readable];
  memcpy(text, r.code.readable, sizeof text);
  // Bit 0 puts the text above the bars and bit 1 below; 3 prints it at both places.
  if (r.barTextPosition & 1) DrawBarcodeText(r, text, width);
  DrawModules(r, r.code, r.barWidth, r.barHeight);
  if (r.barTextPosition & 2) DrawBarcodeText(r, text, width);
}

// GS ( k: cn 49 is the QR code (model, module size, error level, data, print); the other 2D
// codes are not drawn.
void EndCode2D(ReceiptRender& r, const EscPosCommand& command) {
  if (r.dataLength < 2) return;
  const int cn = r.data[0], fn = r.data[1];
  if (cn != 49) {
    static const char* const kOthers[] = {"PDF417",      "QR code",          "MaxiCode",
                                          "GS1 DataBar", "composite symbol", "Aztec code",
                                          "DataMatrix"};
    Note(r.notDrawn, std::string(command.info->name) + ": " +
                         (cn >= 48 && cn <= 54 ? kOthers[cn - 48] : "a 2D code") + ", not drawn");
    return;
  }
  const int n = r.dataLength > 2 ? r.data[2] : 0;
  switch (fn) {
    case 65:
      if (n != 50) NotDrawn(r, command, "QR code model 1 or micro QR, drawn as model 2");
      break;
    case 67:
      // A value out of range leaves the earlier setting in force, and likewise for the error
      // level.
      if (n >= 1 && n <= 16) r.qrModule = n;
      break;
    case 69:
      if (n >= 48 && n <= 51) r.qrLevel = n - 48;
      break;
    case 80:
      // The first three bytes are cn, fn and one more parameter; the code's content follows them.
      // It is copied out of r.data because the print function is a command of its own and collects
      // into the same array.
      r.qrLength = r.dataLength > 3 ? r.dataLength - 3 : 0;
      memcpy(r.qrData, r.data + 3, r.qrLength);
      break;
    case 81:
      // The stored data outlives the printing, so fn 81 can print the same code again until new
      // data or a reset comes.
      if (r.qrLength == 0 || !QrModules(r.qrData, r.qrLength, r.qrLevel, r.code)) {
        NotDrawn(r, command, "a QR code without data, or too much of it");
        return;
      }
      if (r.code.width * r.qrModule > AreaWidth(r)) {
        NotDrawn(r, command, "a QR code wider than the print area");
        return;
      }
      Note(r.drawn, std::string(command.info->name) + " QR code");
      if (r.lineUsed) PrintLine(r, r.lineSpacing);
      DrawModules(r, r.code, r.qrModule, r.qrModule);
      return;
    default:
      break;
  }
  Drawn(r, command);
}

void EndTabs(ReceiptRender& r, const EscPosCommand& command) {
  Drawn(r, command);
  r.tabCount = 0;
  int last = 0;
  for (size_t i = 0; i < r.dataLength && r.data[i] != 0 && r.tabCount < kMaxTabs; i++) {
    // The list ends at a zero, at kMaxTabs stops, or at the first one that does not rise: 8, 16,
    // 12 keeps 8 and 16. Tab relies on this order. A list with no stops brings back the
    // eight-character default.
    if (r.data[i] <= last) break;
    last = r.tabs[r.tabCount++] = r.data[i];
  }
}

// The command's data, collected for those that are drawn at its end.
void EndData(ReceiptRender& r) {
  // The reader's events include none for the end of data, so Command, Text and FinishReceiptRender
  // each call this first. The flag makes repeated calls harmless. GS v 0 has no branch below
  // because its rows are already on the paper.
  if (!r.inData) return;
  r.inData = false;
  const EscPosCommand& command = r.command;
  const char* prefix = command.info->prefix;
  if (strcmp(prefix, "\x1b*") == 0)
    EndColumnImage(r, command);
  else if (strcmp(prefix, "\x1d(L") == 0 || strcmp(prefix,
                                                   "\x1d"
                                                   "8L") == 0)
    EndGraphics(r, command);
  else if (strcmp(prefix, "\x1dk") == 0)
    EndBarcode(r, command);
  else if (strcmp(prefix, "\x1d(k") == 0)
    EndCode2D(r, command);
  else if (strcmp(prefix,
                  "\x1b"
                  "D") == 0)
    EndTabs(r, command);
}

void Cut(ReceiptRender& r, int feed) {
  // An empty line adds no feed before a cut. The extra feed comes before the mark, so it stays on
  // the piece cut off.
  PrintLine(r, r.lineUsed ? r.lineSpacing : 0);
  AddWhiteRows(r.picture, feed);
  AddPictureMark(r.picture, ReceiptMarkKind::Cut, 0);
}

// The commands the renderer acts on, by their prefix in the reader's table.
// clang-format off
const struct {
  // Matched with strcmp, so each prefix must equal the reader's in full. Some literals are split,
  // as "\x1b" "E", because a hex escape would otherwise take in the following letter or digit as
  // part of its number.
  const char* prefix;
  Run run;
} kRuns[] = {
    {"\n", [](ReceiptRender& r, const EscPosCommand&) { PrintLine(r, r.lineSpacing); }},
    {"\x0c", [](ReceiptRender& r, const EscPosCommand&) { PrintLine(r, r.lineSpacing); }},
    {"\r", [](ReceiptRender&, const EscPosCommand&) {}},
    {"\t", [](ReceiptRender& r, const EscPosCommand&) { Tab(r); }},
    {"\x1b@", [](ReceiptRender& r, const EscPosCommand&) { ResetModes(r); ClearLine(r); }},
    {"\x1b!", [](ReceiptRender& r, const EscPosCommand& c) {
       // One byte replaces all of these modes at once, so a clear bit switches its mode off. 56 is
       // 8 + 16 + 32: bold, twice as tall and twice as wide.
       const int n = Param(c, 0);
       r.font = n & 1;
       r.emphasis = n & 8;
       r.heightScale = n & 16 ? 2 : 1;
       r.widthScale = n & 32 ? 2 : 1;
       r.underline = n & 128 ? 1 : 0;
     }},
    {"\x1d!", [](ReceiptRender& r, const EscPosCommand& c) {
       // The high half is the width and the low half the height, each less one: 0x11 gives 2 and
       // 2, and 0x77 the largest, 8 and 8.
       r.widthScale = (Param(c, 0) >> 4 & 7) + 1;
       r.heightScale = (Param(c, 0) & 7) + 1;
     }},
    {"\x1b-", [](ReceiptRender& r, const EscPosCommand& c) { r.underline = std::min(Param(c, 0) & 0x0F, 2); }},
    {"\x1b" "E", [](ReceiptRender& r, const EscPosCommand& c) { r.emphasis = Param(c, 0) & 1; }},
    {"\x1bG", [](ReceiptRender& r, const EscPosCommand& c) { r.emphasis = Param(c, 0) & 1; }},
    {"\x1bM", [](ReceiptRender& r, const EscPosCommand& c) { r.font = (Param(c, 0) & 0x0F) == 0 ? 0 : 1; }},
    {"\x1d" "B", [](ReceiptRender& r, const EscPosCommand& c) { r.reverse = Param(c, 0) & 1; }},
    {"\x1b" "a", [](ReceiptRender& r, const EscPosCommand& c) { r.align = std::min(Param(c, 0) & 0x0F, 2); }},
    {"\x1b" "2", [](ReceiptRender& r, const EscPosCommand&) { r.lineSpacing = DefaultLineSpacing(*r.model); }},
    {"\x1b" "3", [](ReceiptRender& r, const EscPosCommand& c) { r.lineSpacing = Param(c, 0); }},
    {"\x1b ", [](ReceiptRender& r, const EscPosCommand& c) { r.rightSpacing = Param(c, 0); }},
    {"\x1bJ", [](ReceiptRender& r, const EscPosCommand& c) { PrintLine(r, Param(c, 0)); }},
    {"\x1b" "d", [](ReceiptRender& r, const EscPosCommand& c) {
       const int lines = Param(c, 0);
       // The first line of the feed goes with the printing, so it can absorb the text's height;
       // the rest is white. Three lines at a spacing of 34 feed 34 and then 68. Zero prints the
       // line with no spacing added.
       PrintLine(r, lines == 0 ? 0 : r.lineSpacing);
       AddWhiteRows(r.picture, static_cast<long>(std::max(lines - 1, 0)) * r.lineSpacing);
     }},
    {"\x1b$", [](ReceiptRender& r, const EscPosCommand& c) {
       // The position only moves right: a target to the left of lineX leaves it where it is, and
       // one outside the area is ignored.
       if (Word(c, 0) < AreaWidth(r)) { StartLineItem(r, 0); r.lineX = std::max(r.lineX, Word(c, 0)); }
     }},
    {"\x1b\\", [](ReceiptRender& r, const EscPosCommand& c) {
       // The distance is a signed 16-bit number, so 0xFFF6 means 10 dots back.
       const int to = r.lineX + static_cast<int16_t>(Word(c, 0));
       if (to >= 0 && to < AreaWidth(r)) { StartLineItem(r, 0); r.lineX = std::max(r.lineX, to); }
     }},
    {"\x1dL", [](ReceiptRender& r, const EscPosCommand& c) { r.leftMargin = Word(c, 0); }},
    {"\x1dW", [](ReceiptRender& r, const EscPosCommand& c) { r.areaWidth = Word(c, 0); }},
    {"\x1d" "b", [](ReceiptRender&, const EscPosCommand&) {}},
    {"\x1dh", [](ReceiptRender& r, const EscPosCommand& c) { r.barHeight = std::max(Param(c, 0), 1); }},
    {"\x1dw", [](ReceiptRender& r, const EscPosCommand& c) { r.barWidth = std::clamp(Param(c, 0), 1, 6); }},
    {"\x1dH", [](ReceiptRender& r, const EscPosCommand& c) { r.barTextPosition = Param(c, 0) & 3; }},
    {"\x1d" "f", [](ReceiptRender& r, const EscPosCommand& c) { r.barTextFont = (Param(c, 0) & 0x0F) == 1 ? 1 : 0; }},
    {"\x1dV", [](ReceiptRender& r, const EscPosCommand& c) {
       const int m = Param(c, 0);
       // Only m 65 and 66 carry a second parameter, the feed in dots before the cut.
       Cut(r, m == 65 || m == 66 ? Param(c, 1) : 0);
     }},
    {"\x1bi", [](ReceiptRender& r, const EscPosCommand&) { Cut(r, 0); }},
    {"\x1bm", [](ReceiptRender& r, const EscPosCommand&) { Cut(r, 0); }},
    {"\x1bp", [](ReceiptRender& r, const EscPosCommand& c) {
       // An even parameter marks drawer pin 2 and an odd one pin 5, so 0 and 48 act alike.
       AddPictureMark(r.picture, ReceiptMarkKind::Drawer, (Param(c, 0) & 1) ? 5 : 2);
     }},
    {"\x10\x14\x01", [](ReceiptRender& r, const EscPosCommand& c) {
       AddPictureMark(r.picture, ReceiptMarkKind::Drawer, (Param(c, 0) & 1) ? 5 : 2);
     }},
    {"\x1b*", StartColumnImage},
    {"\x1dv0", StartRasterImage},
    // Collected, drawn at the data's end.
    {"\x1d(L", [](ReceiptRender& r, const EscPosCommand&) { r.dataLength = 0; }},
    {"\x1d" "8L", [](ReceiptRender& r, const EscPosCommand&) { r.dataLength = 0; }},
    {"\x1dk", [](ReceiptRender& r, const EscPosCommand&) { r.dataLength = 0; }},
    {"\x1d(k", [](ReceiptRender& r, const EscPosCommand&) { r.dataLength = 0; }},
    {"\x1b" "D", [](ReceiptRender& r, const EscPosCommand&) { r.dataLength = 0; }},
};

// Commands that put nothing on paper: the printer's settings, its status, its density.
constexpr const char* kSilent[] = {
    "\x10\x04\x07", "\x10\x04\x08", "\x10\x04", "\x10\x05", "\x10\x14\x02", "\x10\x14\x03", "\x10\x14\x07", "\x10\x14\x08", "\x10\x14",
    "\x12#", "\x18", "\x1b=", "\x1b" "c", "\x1b" "c5", "\x1bu", "\x1bv", "\x1bU", "\x1d" "a", "\x1dI", "\x1dr",
    "\x1d" "E", "\x1d" "c", "\x1dg", "\x1dz0",
};
// clang-format on

// Settings with a value that the picture cannot show; their default it can.
struct ShownAtDefault {
  const char* prefix;
  int mask;  // the bits of the parameter that leave the default
  const char* why;
};
constexpr ShownAtDefault kShownAtDefault[] = {
    {"\x1bR", 0xFF, "an international character set other than USA, drawn as USA"},
    {"\x1b{", 0x01, "upside-down printing"},
    {"\x1bV", 0x03, "characters turned 90 degrees"},
    {"\x1br", 0x01, "the second colour, drawn black"},
};

void Command(void* context, const EscPosCommand& command) {
  auto& r = *static_cast<ReceiptRender*>(context);
  // Must come first: it draws the previous command from r.command and r.data, which this command
  // may overwrite below.
  EndData(r);
  if (command.info == nullptr) {
    char line[64];
    snprintf(line, sizeof line, "byte 0x%02X: starts no command", command.head[0]);
    Note(r.notDrawn, line);
    return;
  }
  // A command cut short is not run, since its missing parameters would read as 0 and change modes
  // the stream never set.
  if (!command.complete) {
    NotDrawn(r, command, "the stream ends inside it");
    return;
  }
  const char* prefix = command.info->prefix;
  if (command.dataLength > 0) {
    // Kept as a copy because EndData needs the command at a later event, and Text brings none with
    // it.
    r.command = command;
    r.inData = true;
    r.dataSeen = 0;
  }
  for (const auto& entry : kRuns)
    if (strcmp(entry.prefix, prefix) == 0) {
      entry.run(r, command);
      // These note their own result, as only their parameters or data show whether they can be
      // drawn. ESC D is not listed, though its stops also take effect at the data's end.
      const bool drawsLater = strcmp(prefix, "\x1d(L") == 0 ||
                              strcmp(prefix,
                                     "\x1d"
                                     "8L") == 0 ||
                              strcmp(prefix, "\x1dk") == 0 || strcmp(prefix, "\x1d(k") == 0 ||
                              strcmp(prefix, "\x1b*") == 0 || strcmp(prefix, "\x1dv0") == 0;
      if (!drawsLater) Drawn(r, command);
      if (r.inData && command.dataLength == 0) EndData(r);
      return;
    }
  for (const char* silent : kSilent)
    if (strcmp(silent, prefix) == 0) {
      Drawn(r, command);
      return;
    }
  for (const ShownAtDefault& entry : kShownAtDefault)
    if (strcmp(entry.prefix, prefix) == 0) {
      // Only the masked bits count: for ESC V, 0 and 48 both leave the default, while 49 turns the
      // characters and is noted.
      if ((Param(command, 0) & entry.mask) == 0)
        Drawn(r, command);
      else
        NotDrawn(r, command, entry.why);
      return;
    }
  if (strcmp(prefix, "\x1bt") == 0) {
    const int table = Param(command, 0);
    for (size_t page = 0; page < std::size(kCodePages); page++)
      if (kCodePages[page].table == table) {
        // The mode holds the entry's index in kCodePages, not the table number the command gives.
        r.codePage = page;
        Drawn(r, command);
        return;
      }
    char why[64];
    snprintf(why, sizeof why, "code table %d, drawn as PC437", table);
    r.codePage = 0;
    NotDrawn(r, command, why);
    return;
  }
  // A command that none of the tables lists is reported with its meaning from the reader's table.
  NotDrawn(r, command, command.info->meaning);
}

void Data(void* context, const EscPosCommand& command, const unsigned char* bytes, size_t length) {
  auto& r = *static_cast<ReceiptRender*>(context);
  if (!r.inData) return;
  const char* prefix = command.info->prefix;
  const bool raster = strcmp(prefix, "\x1dv0") == 0, columns = strcmp(prefix, "\x1b*") == 0,
             graphics = strcmp(prefix, "\x1d(L") == 0 || strcmp(prefix,
                                                                "\x1d"
                                                                "8L") == 0;
  // dataSeen carries on from one call to the next, so a command's data may arrive in pieces of any
  // size and each byte still knows its place. Images use the bytes at once; the others collect
  // them, and bytes beyond kMaxCollected are dropped.
  for (size_t i = 0; i < length; i++, r.dataSeen++) {
    if (raster)
      RasterImageByte(r, bytes[i], r.dataSeen);
    else if (columns)
      ColumnImageByte(r, bytes[i], r.dataSeen);
    else if (graphics)
      GraphicsByte(r, bytes[i], r.dataSeen);
    else if (r.dataLength < kMaxCollected)
      r.data[r.dataLength++] = bytes[i];
  }
}

void Text(void* context, const unsigned char* bytes, size_t length) {
  auto& r = *static_cast<ReceiptRender*>(context);
  // A code or barcode whose data has just ended must be drawn before the text that follows it.
  EndData(r);
  for (size_t i = 0; i < length; i++) DrawCharacter(r, bytes[i]);
}

const EscPosEvents kEvents = {nullptr, Text, Command, Data};

EscPosEvents EventsFor(ReceiptRender& r) {
  EscPosEvents events = kEvents;
  events.context = &r;
  return events;
}

}  // namespace

void StartReceiptRender(ReceiptRender& render, const PrinterModel& model) {
  // Only the address is kept, so the model must live as long as the render. It is set first
  // because ResetModes takes the head's width and the line spacing from it.
  render.model = &model;
  StartReceiptPicture(render.picture, model);
  StartEscPosReader(render.reader);
  ResetModes(render);
  ClearLine(render);
  render.inData = false;
  render.dataLength = 0;
  render.graphicsWidth = 0;
  render.drawn.clear();
  render.notDrawn.clear();
}

void RenderEscPos(ReceiptRender& render, const unsigned char* bytes, size_t length) {
  ReadEscPos(render.reader, bytes, length, EventsFor(render));
}

void FinishReceiptRender(ReceiptRender& render) {
  // FinishEscPos must run before inData is read, as it is handed the events and may still change
  // the render through them.
  if (!FinishEscPos(render.reader, EventsFor(render)) && render.inData)
    Note(render.notDrawn,
         std::string(render.command.info->name) + ": the stream ends inside its data");
  // Data that broke off is still handed to its command, which draws or refuses what has come.
  EndData(render);
  // A feed of 0 gives the last line its own height and no spacing after it.
  if (render.lineUsed) PrintLine(render, 0);
  if (render.picture.cutOff) Note(render.notDrawn, "the picture ends after 3 m of paper");
}
