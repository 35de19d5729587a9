// The receipt renderer: small streams and what their pictures must show. Text is read back by
// tesseract, codes by zbarimg, images compared dot for dot; cuts and drawer pulses in the PNG.
#include "receipt_render.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "captured_sink.h"
#include "fixtures.h"
#include "head_row.h"
#include "raster_encoder.h"
#include "receipt_codes.h"

namespace {

// Feeds one stream through the renderer's whole life: start with the model, two calls with bytes,
// then finish, after which the tests read `picture`, `drawn` and `notDrawn`. The cut falls at half
// the length, so 5 bytes go over as 2 and 3, and a command or its data can straddle the two calls.
// A stream must therefore render the same whether or not a command arrives in one piece.
std::unique_ptr<ReceiptRender> Render(const std::string& stream,
                                      const PrinterModel& model = kDefaultPrinterModel) {
  auto render = std::make_unique<ReceiptRender>();
  StartReceiptRender(*render, model);
  // In two pieces, split inside the stream, as a device hands bytes over.
  const auto* bytes = reinterpret_cast<const unsigned char*>(stream.data());
  RenderEscPos(*render, bytes, stream.size() / 2);
  RenderEscPos(*render, bytes + stream.size() / 2, stream.size() - stream.size() / 2);
  FinishReceiptRender(*render);
  return render;
}

// The PNG bytes collect in a string passed through the writer's context pointer. The callback
// appends, so output that comes in several pieces still adds up in order. A failed write is
// reported here, and the caller still gets whatever bytes came before it.
std::string Png(const ReceiptRender& render) {
  std::string png;
  EXPECT_TRUE(WriteReceiptPng(
      render.picture,
      [](void* out, const uint8_t* bytes, size_t length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(bytes), length);
      },
      &png));
  return png;
}

// The picture in a file of its own, for the tools that read it back.
class PictureFile {
 public:
  explicit PictureFile(const ReceiptRender& render) {
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal. The object owns the directory it makes and removes it in its
    // destructor; a copy would remove it a second time, under the original's feet.
    char pattern[] = "/tmp/receipt-render-XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/receipt.png";
    FILE* out = fopen(path_.c_str(), "wb");
    const std::string png = Png(render);
    fwrite(png.data(), 1, png.size(), out);
    // Closing flushes the buffered bytes, so it has to come before a tool opens the path.
    fclose(out);
  }
  ~PictureFile() { std::filesystem::remove_all(dir_); }
  // `tool` with the picture's path after it, and its arguments after that.
  std::string Run(const std::string& tool, const std::string& arguments = "") const {
    std::string output;
    // The command goes through a shell, which is what lets `tool` start with an environment
    // setting and lets stderr be dropped. A tool that fails or is not installed thus shows up as
    // empty output, and the caller's comparison with the expected text fails.
    FILE* pipe = popen((tool + " " + path_ + " " + arguments + " 2>/dev/null").c_str(), "r");
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
  }

 private:
  std::string dir_, path_;
};

// Reads the picture as one block of text and flattens it to a single line: line feeds and form
// feeds become spaces, and those at the end are dropped. "Total" over "Paid" therefore compares as
// "Total Paid".
std::string Ocr(const ReceiptRender& render) {
  PictureFile file(render);
  std::string text = file.Run("OMP_THREAD_LIMIT=1 tesseract", "stdout --psm 6 --dpi 203");
  std::string joined;
  for (char c : text) joined += c == '\n' || c == '\f' ? ' ' : c;
  while (!joined.empty() && joined.back() == ' ') joined.pop_back();
  return joined;
}

// tesseract takes a tall capital for a small one at times.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The temporary PictureFile lives until the end of the full expression, so the picture is still on
// disk while zbarimg runs. The result has one "TYPE:data" line per code found, its line feed
// included.
std::string Scan(const ReceiptRender& render) { return PictureFile(render).Run("zbarimg -q"); }

// The box around the black dots. `bottom`, like `right`, is one past the last, so differences give
// sizes directly. A picture without ink keeps -1 in all four edges and 0 dots.
struct Ink {
  long top = -1, bottom = -1;  // rows
  int left = -1, right = -1;   // dots, right one past the last
  long dots = 0;
};

// Rows are visited from the top, so the first dot found fixes `top` and later ones just move
// `bottom` down. `left` and `right` need min and max, because a later row can reach further out at
// either side.
Ink InkOf(const ReceiptPicture& picture) {
  Ink ink;
  for (long y = 0; y < picture.rows; y++)
    for (int x = 0; x < picture.headDots; x++) {
      if (!PictureDot(picture, y, x)) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y + 1;
      ink.left = ink.left < 0 ? x : std::min(ink.left, x);
      ink.right = std::max(ink.right, x + 1);
      ink.dots++;
    }
  return ink;
}

// The picture's first rows, '#' for a dot, over the first `width` dots.
std::vector<std::string> Dots(const ReceiptPicture& picture, size_t rows, int width) {
  std::vector<std::string> seen;
  for (long y = 0; y < static_cast<long>(rows) && y < picture.rows; y++) {
    std::string row;
    for (int x = 0; x < width; x++) row += PictureDot(picture, y, x) ? '#' : '.';
    seen.push_back(row);
  }
  return seen;
}

// Counts the dots of an expected pattern, to compare with InkOf's count over the whole picture:
// equal counts mean that no ink lies outside the part that Dots cut out.
long DotsIn(const std::vector<std::string>& rows) {
  long dots = 0;
  for (const std::string& row : rows) dots += std::count(row.begin(), row.end(), '#');
  return dots;
}

const std::string kReset = "\x1b@";
// The zero is added as a one-character string, since a literal read as a C string would end at it.
// With no spacing the picture's row count is the character height itself, 24 for font A, where the
// default spacing would give 34.
const std::string kNoSpacing = "\x1b\x33" + std::string(1, '\0');  // ESC 3 0: a line is its height

TEST(ReceiptRender, TextInEachModeReadsBackAtItsSize) {
  const struct {
    const char* name;
    std::string mode;
    const char* reads;  // nullptr: tesseract does not read white on black
    int rows, cell;     // the line's height, and a character's width
  } cases[] = {
      {"font A", "", "Receipt 42", 24, 12},
      {"font B", "\x1bM\x01", "Receipt 42", 17, 9},
      {"font B by ESC !", "\x1b!\x01", "Receipt 42", 17, 9},
      {"emphasis", "\x1b\x45\x01", "Receipt 42", 24, 12},
      {"emphasis by ESC !", "\x1b!\x08", "Receipt 42", 24, 12},
      {"underline", "\x1b-\x01", "Receipt 42", 24, 12},
      {"double width", "\x1d!\x10", "Receipt 42", 24, 24},
      {"double height", "\x1d!\x01", "Receipt 42", 48, 12},
      {"double size", "\x1d!\x11", "Receipt 42", 48, 24},
      {"quadruple by ESC !", "\x1b!\x30", "Receipt 42", 48, 24},
      {"four times", "\x1d!\x33", "Receipt", 96, 48},
      {"font B double", "\x1bM\x01\x1d!\x11", "Receipt 42", 34, 18},
      {"reverse", "\x1d\x42\x01", nullptr, 24, 12},
  };
  // Plain font A, the yardstick for emphasis below: the same text in bold must have more than a
  // quarter more dots.
  const Ink regular = InkOf(Render(kReset + kNoSpacing + "Receipt 42\n")->picture);
  for (const auto& c : cases) {
    const std::string text = c.reads ? c.reads : "Receipt 42";
    const auto render = Render(kReset + kNoSpacing + c.mode + text + "\n");
    const Ink ink = InkOf(render->picture);
    EXPECT_EQ(render->picture.rows, c.rows) << c.name;
    // The last character must leave ink within its own cell. For "Receipt 42" in double width, ten
    // cells of 24 dots, the right edge has to lie above 216 and at most at 240, which catches both
    // a wrong cell width and a lost character.
    EXPECT_GT(ink.right, (static_cast<int>(text.size()) - 1) * c.cell) << c.name;
    EXPECT_LE(ink.right, static_cast<int>(text.size()) * c.cell) << c.name;
    if (c.reads) {
      EXPECT_EQ(Lower(Ocr(*render)), Lower(c.reads)) << c.name;
    }
    // The streamed message is evaluated only when the expectation fails, so `notDrawn[0]` is not
    // read from an empty list.
    EXPECT_TRUE(render->notDrawn.empty()) << c.name << ": " << render->notDrawn[0];
    // A match at position 0 is a prefix test, so this covers both ways of switching emphasis on.
    if (std::string(c.name).rfind("emphasis", 0) == 0) {
      EXPECT_GT(ink.dots, regular.dots * 5 / 4);
    }
    if (std::string(c.name) == "reverse") {
      // The ten cells cover 24 x 120 dots. White characters on black leave more than half of that
      // inked, which black characters on white would not.
      EXPECT_GT(ink.dots, 24L * 120 / 2);
    }
  }
}

TEST(ReceiptRender, UnderlineRunsUnderTheWholeTextOneOrTwoDotsThick) {
  for (int thickness : {1, 2}) {
    const auto render = Render(kReset + kNoSpacing + "\x1b-" +
                               std::string(1, static_cast<char>(thickness)) + "Sale 7\n");
    const std::vector<std::string> rows = Dots(render->picture, 24, 80);
    // "Sale 7" is six cells of 12 dots, so an underline row is black over exactly 72 dots, the
    // space included. At thickness 2 those are rows 22 and 23 and no others; the eight dots beyond
    // the text must stay white.
    for (int y = 0; y < 24; y++)
      EXPECT_EQ(rows[y].substr(0, 72) == std::string(72, '#'), y >= 24 - thickness) << y;
    EXPECT_EQ(rows[23].substr(72), std::string(8, '.'));
  }
}

TEST(ReceiptRender, JustificationPlacesTheLine) {
  const struct {
    char align;
    int left;  // where the 120-dot line starts
  } cases[] = {{0, 0}, {1, (576 - 120) / 2}, {2, 576 - 120}, {'1', (576 - 120) / 2}};
  for (const auto& c : cases) {
    // The literal is split before "a" because that letter is a hex digit: written together, the
    // escape would swallow it. The same split is made wherever a command's letter or digit could
    // be read as part of the \x before it.
    const auto render = Render(kReset +
                               "\x1b"
                               "a" +
                               std::string(1, c.align) + "Receipt 42\n");
    const Ink ink = InkOf(render->picture);
    // A glyph need not touch the left side of its cell, so the ink may start anywhere in the first
    // 12 dots. Centred, the 120-dot line starts at dot 228; at the right, at 456. The digit '1'
    // has to act like the value 1.
    EXPECT_GE(ink.left, c.left) << int(c.align);
    EXPECT_LT(ink.left, c.left + 12) << int(c.align);
    EXPECT_LE(ink.right, c.left + 120) << int(c.align);
    EXPECT_EQ(Ocr(*render), "Receipt 42");
  }
}

TEST(ReceiptRender, LineSpacingIsTheFeedOfEachLine) {
  const struct {
    std::string spacing;
    long rows;
  } cases[] = {{"", 2 * 34},
               {"\x1b\x33\x3c", 2 * 60},
               {"\x1b\x33\x3c\x1b\x32", 2 * 34},
               {"\x1b\x33\x0a", 2 * 24}};  // never less than the characters' height
  for (const auto& c : cases) {
    const auto render = Render(kReset + c.spacing + "Total\nPaid\n");
    EXPECT_EQ(render->picture.rows, c.rows) << ToHex(c.spacing);
    EXPECT_EQ(Ocr(*render), "Total Paid");
  }
  // Feeds without text: ESC J moves by dots, here 0x50 = 80, and ESC d by lines of the default 34,
  // so 80 + 102 = 182 rows, all white.
  const auto fed = Render(kReset +
                          "\x1bJ\x50\x1b"
                          "d\x03");
  EXPECT_EQ(fed->picture.rows, 0x50 + 3 * 34);
  EXPECT_EQ(InkOf(fed->picture).dots, 0);
}

// The same character from two tables draws the same; another character of the table does not.
TEST(ReceiptRender, BytesAboveAsciiPrintFromTheCodeTableInForce) {
  // 0x82 in PC437 and 0xE9 in WPC1252 are both é, while 0xE9 in PC437 is a theta. Comparing the
  // dots themselves shows which table was used without relying on tesseract for it.
  const auto e437 = Render(kReset + "Caf\x82\n");
  const auto e1252 = Render(kReset +
                            "\x1bt\x10"
                            "Caf\xe9\n");
  const auto theta437 = Render(kReset + "Caf\xe9\n");
  EXPECT_EQ(e437->picture.dots, e1252->picture.dots);
  EXPECT_NE(e437->picture.dots, theta437->picture.dots);
  EXPECT_EQ(Ocr(*e437), "Café");
  const auto euro858 = Render(kReset + "\x1bt\x13\xd5\n");
  const auto euro1252 = Render(kReset + "\x1bt\x10\x80\n");
  const auto reset = Render(kReset + "\x1bt\x13" + kReset + "\xd5\n");
  EXPECT_EQ(euro858->picture.dots, euro1252->picture.dots);
  EXPECT_NE(euro858->picture.dots, reset->picture.dots);  // ESC @ brings PC437 back
  // Two blank pictures would be equal too, so the euro sign must also have ink.
  EXPECT_GT(InkOf(euro858->picture).dots, 20);
}

TEST(ReceiptRender, EachBarcodeSystemScansAsSent) {
  // Each command is built with an explicit length, because its bytes may include zeros: systems 0
  // to 6 end their data with one, while those from 'A' on give a count first. The UPC and EAN data
  // sent without a check digit must scan with it: 01234567890 gains a 5. UPC-E's 0123456 expands
  // to 01234500006 and its check digit 5. In CODE128, {C turns a byte into two digits, so 0x0C
  // reads as 12.
  const struct {
    std::string command;
    const char* scanned;
  } cases[] = {
      {std::string("\x1dk\x00"
                   "01234567890\0",
                   15),
       "EAN-13:0012345678905"},  // UPC-A
      {std::string("\x1dkA\x0b"
                   "01234567890",
                   15),
       "EAN-13:0012345678905"},
      {std::string("\x1dk\x01"
                   "0123456\0",
                   11),
       "EAN-13:0012345000065"},  // UPC-E, as UPC-A
      {std::string("\x1dk\x02"
                   "400638133393\0",
                   16),
       "EAN-13:4006381333931"},
      {std::string("\x1dkC\x0d"
                   "4006381333931",
                   17),
       "EAN-13:4006381333931"},
      {std::string("\x1dk\x03"
                   "7351353\0",
                   11),
       "EAN-8:73513537"},
      {std::string("\x1dkD\x08"
                   "73513537",
                   12),
       "EAN-8:73513537"},
      {std::string("\x1dk\x04"
                   "VORN-42\0",
                   11),
       "CODE-39:VORN-42"},
      {std::string("\x1dkE\x07"
                   "VORN-42",
                   11),
       "CODE-39:VORN-42"},
      {std::string("\x1dk\x05"
                   "12345678\0",
                   12),
       "I2/5:12345678"},
      {std::string("\x1dkF\x08"
                   "12345678",
                   12),
       "I2/5:12345678"},
      {std::string("\x1dk\x06"
                   "A40156B\0",
                   11),
       "Codabar:A40156B"},
      {std::string("\x1dkG\x07"
                   "a40156b",
                   11),
       "Codabar:A40156B"},
      {std::string("\x1dkH\x07"
                   "VORN-42",
                   11),
       "CODE-93:VORN-42"},
      {std::string("\x1dkI\x0b"
                   "{BVorn-0042",
                   15),
       "CODE-128:Vorn-0042"},
      {std::string("\x1dkI\x06"
                   "{C\x0c\x22\x38\x4e",
                   10),
       "CODE-128:12345678"},
  };
  for (const auto& c : cases) {
    const auto render = Render(kReset +
                               "\x1b"
                               "a\x01\x1dH\x02" +
                               c.command + "\n");
    // The whole output is compared, so a second code found in the picture fails the test as well.
    EXPECT_EQ(Scan(*render), std::string(c.scanned) + "\n") << ToHex(c.command);
    EXPECT_TRUE(render->notDrawn.empty()) << ToHex(c.command) << ": " << render->notDrawn[0];
  }
}

TEST(ReceiptRender, BarcodeHeightWidthAndReadableText) {
  // No line feed follows the data in this test: the barcode prints by itself, and the row count is
  // that of the bars and the text alone.
  const std::string ean = std::string(
      "\x1dkC\x0d"
      "4006381333931",
      17);
  const struct {
    std::string settings;
    long rows;  // the bars' and the text's
    int moduleWidth;
  } cases[] = {
      {"\x1dh\x50\x1dw\x02", 80, 2},
      {"\x1dh\x50\x1dw\x03", 80, 3},
      {"\x1dh\x50\x1dw\x03\x1dH\x02", 80 + 24, 3},
      {"\x1dh\x50\x1dw\x03\x1dH\x01", 24 + 80, 3},
      {"\x1dh\x50\x1dw\x03\x1dH\x03", 24 + 80 + 24, 3},
      {"\x1dh\x50\x1dw\x03\x1dH\x02\x1d"
       "f\x01",
       80 + 17, 3},
      {"", 162, 3},  // the printer's defaults
  };
  for (const auto& c : cases) {
    const auto render = Render(kReset + c.settings + ean);
    EXPECT_EQ(render->picture.rows, c.rows) << ToHex(c.settings);
    // The ink's width can stand for the bars' width, as the 13 digits in font A take 156 dots,
    // less than the 285 of the bars at module width 3. At width 2 the bars are 190 dots wide.
    const Ink ink = InkOf(render->picture);
    EXPECT_EQ(ink.right - ink.left, 95 * c.moduleWidth) << ToHex(c.settings);  // EAN-13's modules
    EXPECT_EQ(Scan(*render), "EAN-13:4006381333931\n") << ToHex(c.settings);
  }
  const auto below = Render(kReset +
                            "\x1b"
                            "a\x01\x1dH\x02" +
                            ean);
  // The picture holds the bars too, and tesseract may take them for characters. The comparison
  // starts at the first 4, the number's own first digit, and from there on nothing else may
  // follow.
  EXPECT_EQ(Ocr(*below).substr(Ocr(*below).find('4')), "4006381333931");
}

// CODE93 encodes control characters too: its readable text shows them as spaces (found by the
// fuzz target, where they were taken for glyphs before the font's first).
TEST(ReceiptRender, ABarcodesControlCharactersReadAsSpaces) {
  // "AB" and "CD" stand apart from the escapes because A to D are hex digits. The count of 5
  // includes the control character.
  const auto control = Render(kReset + "\x1dH\x02\x1dkH\x05" "AB\x01" "CD");
  EXPECT_EQ(control->drawn, (std::vector<std::string>{"ESC @", "GS H", "GS k CODE93"}));
  ASSERT_EQ(control->picture.rows, 162 + 24);
  // The text's rows, from their first dot on, as those of the line "AB CD".
  const auto text = Render(kReset + kNoSpacing + "AB CD\n");
  // The barcode's text and the plain line start at different dots, so both are shifted to their
  // first inked column before comparing. A row without ink gives npos, which min ignores. Sixty
  // dots are five cells of 12.
  const auto fromInk = [](const std::vector<std::string>& rows) {
    size_t left = std::string::npos;
    for (const std::string& row : rows) left = std::min(left, row.find('#'));
    std::vector<std::string> shifted;
    for (const std::string& row : rows) shifted.push_back(row.substr(left, 60));
    return shifted;
  };
  std::vector<std::string> readable = Dots(control->picture, 162 + 24, 576);
  readable.erase(readable.begin(), readable.begin() + 162);
  EXPECT_EQ(fromInk(readable), fromInk(Dots(text->picture, 24, 576)));
}

// Builds the four GS ( k steps in the order a printer needs: module size, error correction level,
// store the data, print what is stored. The two bytes after "(k" are a length, low byte first,
// that counts everything behind them. Storing 25 bytes of text thus announces 28, for the "1P0" in
// front.
std::string Qr(const std::string& data, int module, char level) {
  const std::string store = "1P0" + data;
  std::string qr =
      "\x1d(k\x03" + std::string(1, '\0') + "1C" + std::string(1, static_cast<char>(module));
  qr += "\x1d(k\x03" + std::string(1, '\0') + "1E" + std::string(1, level);
  qr += "\x1d(k" + std::string(1, static_cast<char>(store.size() & 0xFF)) +
        std::string(1, static_cast<char>(store.size() >> 8)) + store;
  qr += "\x1d(k\x03" + std::string(1, '\0') + "1Q0";
  return qr;
}

TEST(ReceiptRender, QrCodesScanAtTheirModuleSize) {
  const std::string url = "https://vorn.example/r/42";
  // The 25-byte text needs version 2 at level L, as version 1 holds 17 bytes, and version 4 at
  // level H, as version 3 holds 24. Version 2 is 25 modules wide and version 4 is 33, so the sides
  // come to 75, 200 and 132 dots.
  const struct {
    int module;
    char level;
    int modules;  // version 2 at L, 4 at H
  } cases[] = {{3, '0', 25}, {8, '0', 25}, {4, '3', 33}};
  for (const auto& c : cases) {
    const auto render = Render(kReset +
                               "\x1b"
                               "a\x01" +
                               Qr(url, c.module, c.level));
    const Ink ink = InkOf(render->picture);
    EXPECT_EQ(ink.right - ink.left, c.modules * c.module) << c.module;
    EXPECT_EQ(ink.bottom - ink.top, c.modules * c.module) << c.module;
    // The picture is exactly as tall as the symbol: no white rows or line feed are added around
    // it.
    EXPECT_EQ(render->picture.rows, c.modules * c.module) << c.module;
    EXPECT_EQ(Scan(*render), "QR-Code:" + url + "\n") << c.module;
  }
}

// A 16-bit number with its low byte first, as ESC/POS lengths and sizes are sent: 300 becomes 2C
// 01.
std::string Word16(int value) {
  return std::string(1, static_cast<char>(value & 0xFF)) + static_cast<char>(value >> 8);
}

// GS ( L's function 112 (or GS 8 L's) with its header, then function 50.
std::string Graphics(const std::string& prefix, int scaleX, int scaleY, int width, int height,
                     const std::string& dots, char fn = 112) {
  // The image header is ten bytes, so an 8 x 2 image with its two data bytes makes a body of 12.
  // GS ( L sends that as 0C 00, GS 8 L as four bytes, 0C 00 00 00. This first command only stores
  // the image; the second one, with a length of 2, prints it.
  const std::string body = std::string("0") + fn + "0" + static_cast<char>(scaleX) +
                           static_cast<char>(scaleY) + "1" + Word16(width) + Word16(height) + dots;
  const std::string length = prefix ==
                                     "\x1d"
                                     "8L"
                                 ? Word16(static_cast<int>(body.size())) + Word16(0)
                                 : Word16(static_cast<int>(body.size()));
  return prefix + length + body + prefix +
         (prefix ==
                  "\x1d"
                  "8L"
              ? Word16(2) + Word16(0)
              : Word16(2)) +
         "02";
}

TEST(ReceiptRender, ImagesPrintDotForDotAtTheirScale) {
  // One byte per row of eight dots, the highest bit at the left: 0x81 lights the outer two, 0x3C
  // the middle four. The column format in the last case sends one byte per column instead, the
  // highest bit at the top.
  const std::string raster = std::string("\x81\x3c", 2);
  const struct {
    const char* name;
    std::string stream;
    std::vector<std::string> rows;  // over the first dots
  } cases[] = {
      {"GS v 0 normal", std::string("\x1dv0\0\x01\0\x02\0", 8) + raster, {"#......#", "..####.."}},
      {"GS v 0 double width",
       std::string("\x1dv0\x01\x01\0\x02\0", 8) + raster,
       {"##............##", "....########...."}},
      {"GS v 0 double height",
       std::string("\x1dv0\x02\x01\0\x02\0", 8) + raster,
       {"#......#", "#......#", "..####..", "..####.."}},
      {"GS v 0 quadruple",
       std::string("\x1dv0\x33\x01\0\x02\0", 8) + raster,
       {"##............##", "##............##", "....########....", "....########...."}},
      {"GS ( L", Graphics("\x1d(L", 1, 1, 8, 2, raster), {"#......#", "..####.."}},
      {"GS ( L scaled",
       Graphics("\x1d(L", 2, 2, 8, 2, raster),
       {"##............##", "##............##", "....########....", "....########...."}},
      {"GS 8 L",
       Graphics("\x1d"
                "8L",
                1, 1, 8, 2, raster),
       {"#......#", "..####.."}},
      {"GS ( L columns",
       Graphics("\x1d(L", 1, 1, 2, 8, "\x80\x01", 113),
       {"#.", "..", "..", "..", "..", "..", "..", ".#"}},
  };
  for (const auto& c : cases) {
    const auto render = Render(kReset + c.stream);
    const int width = static_cast<int>(c.rows[0].size());
    // The window is as wide as the expected pattern, so a wrong scale shows up as different rows.
    // The count and the height after it rule out ink or paper beyond that window.
    EXPECT_EQ(Dots(render->picture, c.rows.size(), width), c.rows) << c.name;
    EXPECT_EQ(InkOf(render->picture).dots, DotsIn(c.rows)) << c.name;  // nothing else
    EXPECT_EQ(render->picture.rows, static_cast<long>(c.rows.size())) << c.name;
    EXPECT_TRUE(render->notDrawn.empty()) << c.name << ": " << render->notDrawn[0];
  }
}

// ESC * in the line: 8-dot columns three rows a dot, or 24-dot columns, single density twice as
// wide; the line fed by the spacing after.
TEST(ReceiptRender, BitImagesPrintInTheLine) {
  std::vector<std::string> tall(24, ".."), tallWide(24, "....");
  // The stream's two columns light the first column's top dot and the second one's bottom dot,
  // which shows byte order and bit order at once.
  tall[0] = "#.", tall[23] = ".#";
  tallWide[0] = "##..", tallWide[23] = "..##";
  std::vector<std::string> short8(24, ".."), short8Wide(24, "....");
  // In the 8-dot modes each dot is three rows tall, so the top bit fills rows 0 to 2 and the
  // lowest bit, seven dots further down, rows 21 to 23.
  for (int y = 0; y < 3; y++) short8[y] = "#.", short8[21 + y] = ".#";
  for (int y = 0; y < 3; y++) short8Wide[y] = "##..", short8Wide[21 + y] = "..##";
  const struct {
    std::string stream;
    std::vector<std::string> rows;
  } cases[] = {
      {std::string("\x1b*\x21\x02\0\x80\0\0\0\0\x01", 11), tall},
      {std::string("\x1b*\x20\x02\0\x80\0\0\0\0\x01", 11), tallWide},
      {std::string("\x1b*\x01\x02\0\x80\x01", 7), short8},
      {std::string("\x1b*\x00\x02\0\x80\x01", 7), short8Wide},
  };
  for (const auto& c : cases) {
    // The spacing is set to 24, the image's own height, so the second image must start right below
    // the first, with no white row between them.
    const auto render = Render(kReset + "\x1b\x33\x18" + c.stream + "\n" + c.stream + "\n");
    const int width = static_cast<int>(c.rows[0].size());
    std::vector<std::string> twice = c.rows;
    twice.insert(twice.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(Dots(render->picture, 48, width), twice) << ToHex(c.stream);
    EXPECT_EQ(InkOf(render->picture).dots, DotsIn(twice)) << ToHex(c.stream);
    EXPECT_EQ(render->picture.rows, 48) << ToHex(c.stream);
  }
}

struct Grey {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> rows;
};

// Returns an empty Grey when the bytes are no PNG, so a size check fails before a row is read.
Grey ReadPng(const std::string& bytes) {
  Grey grey;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return grey;
  // The format is set after the header is read, as reading it fills in the file's own, and before
  // PNG_IMAGE_SIZE, which computes the buffer from it. The pixels then come as one grey byte each,
  // 0 for black and 255 for white.
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  grey.width = static_cast<int>(image.width);
  grey.height = static_cast<int>(image.height);
  for (int y = 0; y < grey.height; y++)
    grey.rows.emplace_back(pixels.begin() + y * grey.width, pixels.begin() + (y + 1) * grey.width);
  return grey;
}

// The picture is the paper: the head's dots between the roll's margins, at every model.
TEST(ReceiptRender, ThePictureIsTheRollWithTheHeadInItsMiddle) {
  const struct {
    const char* model;
    int width, margin;
  } cases[] = {{"vorn_58mm", 464, 40}, {"vorn_80mm", 640, 32}, {"vorn_80mm_180dpi", 566, 27}};
  for (const auto& c : cases) {
    const PrinterModel& model = *PrinterModelNamed(c.model);
    // A single raster row as wide as the head with all its dots black, so the edges of the black
    // show exactly where the head lies on the paper. The paper is the head and two equal margins
    // in whole dots: 384 + 2 x 40 = 464.
    const std::string fullRow = std::string(1, '\0') + Word16(model.headDots / 8) + Word16(1) +
                                std::string(model.headDots / 8, '\xff');
    const auto render = Render(kReset + "\x1dv0" + fullRow, model);
    const Grey png = ReadPng(Png(*render));
    ASSERT_EQ(png.width, c.width) << c.model;
    ASSERT_EQ(png.height, 1) << c.model;
    for (int x = 0; x < png.width; x++)
      EXPECT_EQ(png.rows[0][x], x >= c.margin && x < c.margin + model.headDots ? 0 : 255)
          << c.model << " " << x;
  }
}

TEST(ReceiptRender, ACutIsADashedLineAcrossThePaper) {
  const struct {
    std::string cut;
    long row;  // of the line
  } cases[] = {{std::string("\x1dVB\0", 4), 34},
               {std::string("\x1dV\x01", 3), 34},
               {"\x1dVA\x10", 34 + 16},
               {"\x1bi", 34},
               {"\x1bm", 34}};
  for (const auto& c : cases) {
    const auto render = Render(kReset + "Sale\n" + c.cut);
    const Grey png = ReadPng(Png(*render));
    ASSERT_EQ(png.height, c.row + 1) << ToHex(c.cut);
    // The dashes are 8 dots on and 8 off, counted from the paper's edge and not the head's, so
    // they run through the margins too. Their grey of 96 tells them from the head's black, which
    // is 0.
    for (int x = 0; x < png.width; x++)
      EXPECT_EQ(png.rows[c.row][x], (x / 8) % 2 == 0 ? 96 : 255) << ToHex(c.cut) << " " << x;
    // GS V A feeds before it cuts: the 16 rows between the text line and the dashes must be white.
    // For the cuts without a feed this loop has nothing to check.
    for (long y = 34; y < c.row; y++)
      EXPECT_EQ(std::count(png.rows[y].begin(), png.rows[y].end(), 255), png.width);
  }
}

// A mark in the left margin where the pulse came, with the pin in it; nothing on the head.
TEST(ReceiptRender, ADrawerPulseIsAMarkInTheMargin) {
  const struct {
    std::string pulse;
    int pin;
  } cases[] = {{std::string("\x1bp\0\x19\xfa", 5), 2},
               {std::string("\x1bp\x01\x19\xfa", 5), 5},
               {"\x1bp"
                "0\x19\xfa",
                2},
               {std::string("\x10\x14\x01\0\x01", 5), 2},
               {"\x10\x14\x01\x01\x01", 5}};
  // Indexed by pin number, with just 2 and 5 used. The first pulse on a pin leaves its mark here
  // and the later ones must match it, whichever command sent them.
  std::vector<uint8_t> marks[6];
  for (const auto& c : cases) {
    const auto render = Render(kReset + "Sale\n" + c.pulse + "Paid\n");
    const Grey png = ReadPng(Png(*render));
    // Two lines of 34 rows and nothing more: a pulse takes no paper.
    ASSERT_EQ(png.height, 2 * 34) << ToHex(c.pulse);
    std::vector<uint8_t> mark;
    // The mark starts at the row where the pulse came, after the first line. `kDrawerMarkRows` may
    // be at most 34 for these reads to stay inside the 68-row picture. On the 80 mm roll the left
    // margin is the first 32 dots.
    for (int y = 34; y < 34 + kDrawerMarkRows; y++) {
      mark.insert(mark.end(), png.rows[y].begin(), png.rows[y].begin() + 32);
      for (int x = png.width - 32; x < png.width; x++) EXPECT_EQ(png.rows[y][x], 255);
    }
    EXPECT_GT(std::count(mark.begin(), mark.end(), 96), 60) << ToHex(c.pulse);
    for (int y = 0; y < 34; y++)
      EXPECT_EQ(std::count(png.rows[y].begin(), png.rows[y].begin() + 32, 255), 32);
    if (!marks[c.pin].empty()) {
      EXPECT_EQ(mark, marks[c.pin]) << ToHex(c.pulse);
    }
    marks[c.pin] = mark;
  }
  EXPECT_NE(marks[2], marks[5]);
}

// What the picture cannot show is said once per command, whatever the times it comes.
TEST(ReceiptRender, WhatItCannotDrawItSaysOnce) {
  // Zero bytes are added as strings of their own, since a literal added to a std::string stops at
  // its first zero.
  const std::string nul(1, '\0');
  const auto render = Render(kReset +
                             "\x1b{\x01"
                             "A\n\x1b{\x01"
                             "B\n\x1b{" +
                             nul + "\x12T\x12T\x1cp\x01" + nul + Qr("x", 3, '0') + "\x1d(k\x03" +
                             nul + "0A0\x1bR" + nul + "\x1bt\x07\x01");
  // The list keeps the order in which the commands first came. ESC { with 1 is sent twice but
  // listed once.
  EXPECT_EQ(render->notDrawn,
            (std::vector<std::string>{"ESC {: upside-down printing", "DC2 T: print self-test page",
                                      "FS p: print NV bit image", "GS ( k: PDF417, not drawn",
                                      "ESC t: code table 7, drawn as PC437",
                                      "byte 0x01: starts no command"}));
  // ESC { is here as well, after LF, because its last use switches upside-down printing off, which
  // can be drawn: a command may stand in both lists, depending on its parameter.
  EXPECT_EQ(render->drawn, (std::vector<std::string>{"ESC @", "LF", "ESC {", "GS ( k",
                                                     "GS ( k QR code", "ESC R"}));
}

TEST(ReceiptRender, AStreamCutShortDrawsWhatCame) {
  // The header announces one byte by four rows but only two rows follow. Those two are drawn under
  // the 34-row text line.
  const auto render = Render(kReset + "Total\n" + std::string("\x1dv0\0\x01\0\x04\0\xff\xff", 10));
  EXPECT_EQ(render->picture.rows, 34 + 2);
  EXPECT_EQ(render->notDrawn,
            (std::vector<std::string>{"GS v 0: the stream ends inside its data"}));
  const auto head = Render(kReset + "\x1dv0\0");
  EXPECT_EQ(head->notDrawn, (std::vector<std::string>{"GS v 0: the stream ends inside it"}));
}

// A line that is full prints before the next character; a print area too narrow for any
// character prints none and feeds nothing.
TEST(ReceiptRender, AFullLineWrapsAndNoAreaDrawsNothing) {
  // The 576-dot head holds 48 characters of 12 dots, so the other five go to a second line, and
  // two lines of 24 rows come out.
  const auto wrapped = Render(kReset + kNoSpacing + std::string(48 + 5, 'x') + "\n");
  EXPECT_EQ(wrapped->picture.rows, 2 * 24);
  EXPECT_GT(InkOf(wrapped->picture).right, 576 - 12);  // 48 characters on the first line
  // GS W with width 0 leaves no room for a character. The 34 rows expected below are the closing
  // line feed's alone; the text itself must not wrap once per character.
  const auto none = Render(kReset + "\x1dW" + std::string(2, '\0') + "no room\n");
  EXPECT_EQ(none->picture.rows, 34);
  EXPECT_EQ(InkOf(none->picture).dots, 0);
}

// A receipt longer than 3 m ends there, and says so.
TEST(ReceiptRender, PictureEndsAfterThreeMetres) {
  const auto render =
      Render(kReset + std::string(200, '\n') + "\x1b\x33\xff" + std::string(100, '\n'));
  // The feeds ask for 200 x 34 + 100 x 255 = 32300 rows, well past the limit of about 23976 at 203
  // dpi. The picture must stop exactly at the limit, in the middle of a feed if need be, and say
  // so once although more feeds follow.
  EXPECT_EQ(render->picture.rows, DotsForMm(kDefaultPrinterModel, kLongestPageMm));
  EXPECT_EQ(render->notDrawn, (std::vector<std::string>{"the picture ends after 3 m of paper"}));
}

// A QR code in grey on a grey ground, as a PDF renderer draws a designer's receipt (35 % ink on
// 10 %, 2.7 dots a module, anti-aliased), through the dither and the encoder: the printed dots
// still scan, since the dither thresholds the code at its own middle grey.
TEST(ReceiptRender, GreyQrCodeOnGreyScansFromTheDitheredDots) {
  const std::string text = "https://vorn.example/r/2027-01-02/0042";
  static CodeModules code;
  ASSERT_TRUE(QrModules(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1, code));
  const double module = 2.7, left = (kWideHeadDots - code.width * module) / 2, top = 4 * module;
  const int rows = static_cast<int>((code.width + 8) * module);
  auto inside = [&](double x, double y) {
    const int c = static_cast<int>((x - left) / module), r = static_cast<int>((y - top) / module);
    return x >= left && y >= top && c < code.width && r < code.rows && code.set[r * code.width + c];
  };
  Captured printed;
  RasterEncoder encoder;
  StartRasterJob(encoder, CaptureTo(printed), false, false);
  StartRasterPage(encoder, kWideHeadDots);
  GreyDither dither;
  StartGreyDither(dither);
  for (int y = 0; y < rows; y++) {
    uint8_t grey[kWideHeadDots], head[kMaxHeadBytes];
    for (int x = 0; x < kWideHeadDots; x++) {
      int in = 0;  // the share of the dot the code covers, in 4 x 4 parts
      for (int s = 0; s < 16; s++) in += inside(x + (s % 4 + 0.5) / 4, y + (s / 4 + 0.5) / 4);
      grey[x] = static_cast<uint8_t>(255 - (26 * 16 + (89 - 26) * in + 8) / 16);
    }
    if (GreyRowToHead(dither, grey, kWideHeadDots, true, kWideHeadDots, head)) EncodeRow(encoder, head);
  }
  uint8_t head[kMaxHeadBytes];
  while (FinishGreyDither(dither, kWideHeadDots, head)) EncodeRow(encoder, head);
  FinishRasterPage(encoder);
  EXPECT_EQ(Scan(*Render(printed.bytes)), "QR-Code:" + text + "\n");
}

}  // namespace
