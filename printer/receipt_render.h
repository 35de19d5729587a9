// The receipt renderer: an ESC/POS stream, read a command at a time by the stream reader, drawn as
// a printer of the model prints it, one pixel a dot. Text in the printer's fonts and modes, QR
// codes and barcodes, raster and bit images, feeds, cuts and drawer pulses; what it cannot draw it
// says, once per command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "escpos_stream.h"
#include "printer_models.h"
#include "receipt_codes.h"
#include "receipt_picture.h"

inline constexpr int kLineRows = 24 * 8;       // the tallest character: font A at 8 times
inline constexpr int kMaxGraphicsRows = 2400;  // GS ( L's print buffer, at its scale 1
inline constexpr size_t kMaxCollected = 7100;  // a QR code's data and its function bytes
inline constexpr int kMaxTabs = 32;

struct ReceiptRender {
  const PrinterModel* model;
  ReceiptPicture picture;
  EscPosReader reader;
  // The print modes, as ESC @ leaves them.
  int font, widthScale, heightScale, underline, align, lineSpacing, rightSpacing;
  bool emphasis, reverse;
  size_t codePage;  // an entry of kCodePages
  int leftMargin, areaWidth;
  int tabs[kMaxTabs], tabCount;
  int barHeight, barWidth, barTextPosition, barTextFont;
  int qrModule, qrLevel;
  uint8_t qrData[kMaxCollected];
  size_t qrLength;
  // The line being filled, its rows counted from the bottom, where characters stand.
  uint8_t line[kLineRows][kMaxHeadBytes];
  int lineX, lineHeight, lineAlign;
  bool lineUsed;
  // The command whose data comes in: collected, or drawn as it comes for the images.
  EscPosCommand command;
  bool inData;
  uint8_t data[kMaxCollected];
  size_t dataLength;
  uint64_t dataSeen;
  // A raster or column image under way.
  int imageLeft, imageRowBytes, imageWidthScale, imageHeightScale, imageMode;
  uint8_t imageRow[kMaxHeadBytes];
  // GS ( L's print buffer.
  uint8_t graphics[kMaxGraphicsRows][kMaxHeadBytes];
  int graphicsWidth, graphicsRows, graphicsWidthScale, graphicsHeightScale;
  CodeModules code;
  // What was drawn (the commands' names) and what was not (a line each), each once.
  std::vector<std::string> drawn, notDrawn;
};

void StartReceiptRender(ReceiptRender& render, const PrinterModel& model);
void RenderEscPos(ReceiptRender& render, const unsigned char* bytes, size_t length);
// Prints what the line holds, as the printer does at the end of a job.
void FinishReceiptRender(ReceiptRender& render);
