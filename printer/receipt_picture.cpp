// The picture's rows, grown in steps, and its PNG, with the marks drawn over the paper.
#include "receipt_picture.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "receipt_glyphs.h"

namespace {

// Collects a receipt's dots as packed one-bit rows and writes them out as a grey PNG.
// StartReceiptPicture has to come first, since it sets the row size and the row limit that adding
// rows relies on. Marks are kept apart from the dots and drawn only as WriteReceiptPng builds each
// pixel row, so writing leaves the picture unchanged and holds one row of pixels at a time.
constexpr long kGrowRows = 1024;
constexpr uint8_t kWhite = 255, kBlack = 0, kMarkGrey = 96;
constexpr int kDash = 8;  // the cut's dashes and gaps

struct PngWriter {
  void (*write)(void*, const uint8_t*, size_t);
  void* context;
};

// The drawer mark: a box in the left margin with the pin's digit inside, in font B.
void DrawDrawerMark(const ReceiptPicture& picture, const ReceiptMark& mark, long row,
                    uint8_t* pixels) {
  const long y = row - mark.row;
  if (y < 0 || y >= kDrawerMarkRows) return;
  const int boxWidth = std::min(picture.marginDots - 2, 15);
  // 11 dots hold a 9-dot digit and an edge at each side; a margin under 13 dots gets no mark.
  if (boxWidth < 11) return;
  const int left = (picture.marginDots - boxWidth) / 2;
  for (int x = 0; x < boxWidth; x++) {
    const bool edge = y == 0 || y == kDrawerMarkRows - 1 || x == 0 || x == boxWidth - 1;
    if (edge) pixels[left + x] = kMarkGrey;
  }
  const GlyphFont& font = ReceiptFont(1, FontStyle::Regular);
  const long glyphY = y - (kDrawerMarkRows - font.height) / 2;
  if (glyphY < 0 || glyphY >= font.height) return;
  // Glyph 0 is byte 0x20, so pin 2 is 0x32, glyph 18. The pin has to be a single digit.
  const uint8_t* glyph =
      font.glyphs + static_cast<size_t>('0' + mark.pin - 0x20) * font.height * font.rowBytes;
  for (int x = 0; x < font.width; x++)
    if (glyph[glyphY * font.rowBytes + x / 8] & (0x80 >> (x % 8)))
      pixels[left + (boxWidth - font.width) / 2 + x] = kMarkGrey;
}

void FillRow(const ReceiptPicture& picture, long row, uint8_t* pixels) {
  const int width = picture.headDots + 2 * picture.marginDots;
  memset(pixels, kWhite, static_cast<size_t>(width));
  // Rows that only a drawer mark needs lie past the end of the dots and stay white.
  if (row < picture.rows)
    for (int x = 0; x < picture.headDots; x++)
      if (PictureDot(picture, row, x)) pixels[picture.marginDots + x] = kBlack;
  // Marks come after the dots, so they overwrite what is there. A cut spans the margins too:
  // pixels 0 to 7 grey, 8 to 15 left as they are, and so on.
  for (const ReceiptMark& mark : picture.marks) {
    if (mark.kind == ReceiptMarkKind::Cut && mark.row == row)
      for (int x = 0; x < width; x++)
        if ((x / kDash) % 2 == 0) pixels[x] = kMarkGrey;
    if (mark.kind == ReceiptMarkKind::Drawer) DrawDrawerMark(picture, mark, row, pixels);
  }
}

// The rows, and those that the last drawer mark needs below them.
long PictureHeight(const ReceiptPicture& picture) {
  // A PNG cannot have a height of zero, so an empty picture becomes one white row. A drawer mark
  // at row 100 of a 100-row picture makes the height 126.
  long height = std::max(picture.rows, 1L);
  for (const ReceiptMark& mark : picture.marks)
    if (mark.kind == ReceiptMarkKind::Drawer) height = std::max(height, mark.row + kDrawerMarkRows);
  return height;
}

}  // namespace

void StartReceiptPicture(ReceiptPicture& picture, const PrinterModel& model) {
  picture.headDots = model.headDots;
  picture.marginDots = static_cast<int>(DotsForMm(model, SideMarginMm(model)));
  picture.rowBytes = model.headDots / 8;
  picture.rows = 0;
  picture.maxRows = DotsForMm(model, kLongestPageMm);
  picture.dots.clear();
  picture.marks.clear();
  picture.cutOff = false;
}

uint8_t* AddPictureRow(ReceiptPicture& picture) {
  if (picture.rows >= picture.maxRows) {
    picture.cutOff = true;
    return nullptr;
  }
  const size_t needed = static_cast<size_t>(picture.rows + 1) * picture.rowBytes;
  // Reserves 1024 rows ahead, so that most calls do not reallocate. When one does, the dots move:
  // a row pointer from an earlier call is good only until the next row is added.
  if (needed > picture.dots.capacity())
    picture.dots.reserve(needed + static_cast<size_t>(kGrowRows) * picture.rowBytes);
  // The added bytes are zero, hence white, even where the buffer held an earlier picture.
  picture.dots.resize(needed, 0);
  return picture.dots.data() + static_cast<size_t>(picture.rows++) * picture.rowBytes;
}

void AddWhiteRows(ReceiptPicture& picture, long count) {
  // Stops at the first refused row, which has already set cutOff.
  for (long i = 0; i < count && AddPictureRow(picture) != nullptr; i++) {
  }
}

void AddPictureMark(ReceiptPicture& picture, ReceiptMarkKind kind, int pin) {
  // A cut takes a white row of its own, so its dashes cover no print; in a full picture the mark
  // is dropped. A drawer mark adds no row and starts at the next one to come.
  if (kind == ReceiptMarkKind::Cut && AddPictureRow(picture) == nullptr) return;
  picture.marks.push_back(
      {kind == ReceiptMarkKind::Cut ? picture.rows - 1 : picture.rows, kind, pin});
}

bool WriteReceiptPng(const ReceiptPicture& picture,
                     void (*write)(void* context, const uint8_t* bytes, size_t length),
                     void* context) {
  const long height = PictureHeight(picture);
  const int width = picture.headDots + 2 * picture.marginDots;
  std::vector<uint8_t> pixels(static_cast<size_t>(width));
  PngWriter writer{write, context};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns non-zero. The pixel
  // buffer is made before it, so the return still frees it. Pieces already handed to the callback
  // are not taken back.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &writer,
      [](png_structp out, png_bytep bytes, png_size_t length) {
        auto* to = static_cast<PngWriter*>(png_get_io_ptr(out));
        to->write(to->context, bytes, length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (long row = 0; row < height; row++) {
    FillRow(picture, row, pixels.data());
    png_write_row(png, pixels.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
