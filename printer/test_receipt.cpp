// The test receipt: text in the printer's own font, the ramp and the frame as raster rows.
#include "test_receipt.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kFontADots = 12;
constexpr unsigned char kCentre[] = {0x1B, 0x61, 0x01};      // ESC a 1
constexpr unsigned char kLeft[] = {0x1B, 0x61, 0x00};        // ESC a 0
constexpr unsigned char kLarge[] = {0x1D, 0x21, 0x11};       // GS ! : twice as wide and tall
constexpr unsigned char kNormalSize[] = {0x1D, 0x21, 0x00};  // GS ! 0
constexpr unsigned char kBold[] = {0x1B, 0x45, 0x01};        // ESC E 1
constexpr unsigned char kNotBold[] = {0x1B, 0x45, 0x00};     // ESC E 0
constexpr int kRampRows = 64;
constexpr int kFrameRows = 48;

void Write(const PrinterSink& sink, const char* text) {
  sink.write(sink.context, reinterpret_cast<const unsigned char*>(text), strlen(text));
}

// Breaks at spaces so that no word runs over the head's edge, never between a number and its unit;
// a word longer than a line is split.
void WriteWrapped(const PrinterSink& sink, const char* text, int width) {
  const size_t length = strlen(text);
  for (size_t at = 0; at < length;) {
    while (text[at] == ' ') at++;
    size_t end = at + static_cast<size_t>(width);
    if (end >= length) {
      end = length;
    } else {
      size_t space = end;
      while (space > at && (text[space] != ' ' || (text[space - 1] >= '0' && text[space - 1] <= '9')))
        space--;
      if (space > at) end = space;
    }
    sink.write(sink.context, reinterpret_cast<const unsigned char*>(text + at), end - at);
    Write(sink, "\n");
    at = end;
  }
}

// White at the left edge to black at the right, in the grey that a page's pictures dither to.
void WriteRamp(RasterEncoder& encoder, int headDots) {
  uint8_t grey[kWideHeadDots], head[kMaxHeadBytes];
  GreyDither dither;
  StartGreyDither(dither);
  for (int x = 0; x < headDots; x++) grey[x] = static_cast<uint8_t>(255 - x * 255 / (headDots - 1));
  for (int y = 0; y < kRampRows; y++)
    if (GreyRowToHead(dither, grey, headDots, true, headDots, head)) EncodeRow(encoder, head);
  while (FinishGreyDither(dither, headDots, head)) EncodeRow(encoder, head);
}

void SetDot(uint8_t* row, int x) { row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }

// Two-dot lines at the head's first and last dots, a tick every 10 mm from the left.
void WriteFrame(RasterEncoder& encoder, const PrinterModel& model) {
  const int dots = model.headDots, tick = static_cast<int>(DotsForMm(model, 10));
  uint8_t row[kMaxHeadBytes];
  for (int y = 0; y < kFrameRows; y++) {
    memset(row, 0, sizeof row);
    if (y < 2 || y >= kFrameRows - 2) {
      memset(row, 0xFF, static_cast<size_t>(dots / 8));
    } else {
      for (int x : {0, 1, dots - 2, dots - 1}) SetDot(row, x);
      if (y < 14)
        for (int x = tick; x < dots - 2; x += tick) SetDot(row, x);
    }
    EncodeRow(encoder, row);
  }
}

}  // namespace

int CharactersPerLine(const PrinterModel& model) { return model.headDots / kFontADots; }

void WriteTestReceipt(RasterEncoder& encoder, const TestReceipt& receipt) {
  const PrinterModel& model = *receipt.model;
  const PrinterSink& sink = encoder.sink;
  const int width = CharactersPerLine(model);
  char line[160];
  WriteCommand(sink, kCentre);
  WriteCommand(sink, kLarge);
  Write(sink, "Test page\n");
  WriteCommand(sink, kNormalSize);
  WriteCommand(sink, kBold);
  snprintf(line, sizeof line, "%s, %s", model.family->name, model.description);
  WriteWrapped(sink, line, width);
  WriteCommand(sink, kNotBold);
  WriteCommand(sink, kLeft);
  WriteFeed(sink, 16);
  if (receipt.printer != nullptr && receipt.printer[0] != '\0') {
    snprintf(line, sizeof line, "Printer: %s", receipt.printer);
    WriteWrapped(sink, line, width);
  }
  snprintf(line, sizeof line, "Model: %s (%s)", model.name, model.ppdFile);
  WriteWrapped(sink, line, width);
  snprintf(line, sizeof line, "Resolution: %d dpi", model.dotsPerInch);
  WriteWrapped(sink, line, width);
  snprintf(line, sizeof line, "Head: %d dots, %.0f mm of the %d mm roll", model.headDots,
           HeadWidthMm(model), model.rollMm);
  WriteWrapped(sink, line, width);
  if (receipt.density >= 0 && TakesOwnCommands(&model))
    snprintf(line, sizeof line, "Darkness: %s (%d of %d)", receipt.darkness, receipt.density,
             kMaxDensity);
  else
    snprintf(line, sizeof line, "Darkness: the printer's own");
  WriteWrapped(sink, line, width);
  WriteFeed(sink, 16);
  WriteWrapped(sink, "Grey, white to black:", width);
  StartRasterPage(encoder, model.headDots);
  WriteRamp(encoder, model.headDots);
  FinishRasterPage(encoder);
  WriteFeed(sink, 16);
  snprintf(line, sizeof line, "The head's full width, %d dots, ticks 10 mm apart:",
           model.headDots);
  WriteWrapped(sink, line, width);
  StartRasterPage(encoder, model.headDots);
  WriteFrame(encoder, model);
  FinishRasterPage(encoder);
  WriteFeed(sink, 8);
  WriteWrapped(sink,
               "Both sides of the frame show: the model fits the printer. A side missing: pick "
               "the model with the printer's roll and resolution.",
               width);
  sink.flush(sink.context);
}
