// The raster encoder: bands, feeds and blank paper.
#include "raster_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "page_length.h"
#include "printer_models.h"
#include "units.h"

namespace {

bool IsBlank(const uint8_t* dots, int length) {
  for (int i = 0; i < length; i++)
    if (dots[i] != 0) return false;
  return true;
}

// Where the band's dots spell a real-time command, the DLE's lone dot gets its right-hand
// neighbour: 0x18 can neither start such a command nor finish one, so one pass leaves none, and
// the picture differs by one dot. A band that ends in a command's first two bytes is taken to
// spell it, since the printer reads on into whatever follows the band.
void BreakRealTimeCommands(uint8_t* data, size_t length) {
  const uint8_t* end = data + length;
  for (uint8_t* at = data; at < end; at++) {
    at = static_cast<uint8_t*>(memchr(at, kDle, end - at));
    if (at == nullptr) return;
    if (StartsRealTimeCommand(at, std::min<size_t>(end - at, 3))) *at |= 0x08;
  }
}

// The header always says exactly how many rows follow it.
void SendBand(RasterEncoder& encoder) {
  if (encoder.rows == 0) return;
  FillRasterBandHeader(encoder.band, encoder.rowBytes, encoder.rows);
  BreakRealTimeCommands(encoder.band + kRasterBandHeaderSize,
                        static_cast<size_t>(encoder.rows) * encoder.rowBytes);
  WriteCommand(encoder.sink, encoder.band,
               kRasterBandHeaderSize + static_cast<size_t>(encoder.rows) * encoder.rowBytes);
  encoder.sink.flush(encoder.sink.context);
  encoder.rows = 0;
}

}  // namespace

void StartRasterJob(RasterEncoder& encoder, const PrinterSink& sink, bool shortBands,
                    bool keepLength) {
  encoder.sink = sink;
  encoder.bandRows = shortBands ? kShortBandRows : kLongBandRows;
  encoder.keepLength = keepLength;
  StartRasterPage(encoder, kWideHeadDots);
}

void StartRasterPage(RasterEncoder& encoder, int headDots) {
  encoder.rowBytes = headDots / 8;
  encoder.rows = 0;
  encoder.blankRows = 0;
  encoder.inked = false;
  encoder.row = 0;
  encoder.footerFrom = -1;
  encoder.centredTop = encoder.centredFooterFrom = encoder.centredEnd = -1;
  encoder.frameRows = 0;
  encoder.repeats = 0;
  encoder.heldRows = 0;
}

void ShortenFooterGap(RasterEncoder& encoder, long pageRows, int dotsPerInch) {
  constexpr double kZoneMm = 40, kGapMm = 10;
  const auto rows = [&](double mm) { return DotsFromMm(mm, dotsPerInch); };
  if (encoder.keepLength) return;
  encoder.footerFrom = pageRows - rows(kZoneMm);
  encoder.footerGap = rows(kGapMm);
  encoder.frameRows = rows(kZoneMm);
  const long centred = rows(kRollPageMm);
  if (pageRows - centred > rows(kZoneMm)) {
    encoder.centredTop = (pageRows - centred) / 2;
    encoder.centredEnd = encoder.centredTop + centred;
    encoder.centredFooterFrom = encoder.centredEnd - rows(kZoneMm);
  }
}

namespace {

void AddToBand(RasterEncoder& encoder, const uint8_t* dots) {
  memcpy(
      encoder.band + kRasterBandHeaderSize + static_cast<size_t>(encoder.rows) * encoder.rowBytes,
      dots, encoder.rowBytes);
  if (++encoder.rows == encoder.bandRows) SendBand(encoder);
}

// The run of unchanged rows has ended: the rows held back print unless it was a frame's.
void EndRun(RasterEncoder& encoder) {
  if (encoder.repeats <= encoder.frameRows)
    for (; encoder.heldRows > 0; encoder.heldRows--) AddToBand(encoder, encoder.last);
  encoder.heldRows = 0;
  encoder.repeats = 0;
}

// A frame's rows are lines down the page: ink in few of the row's bytes, not an area.
bool IsLines(const uint8_t* dots, int length) {
  int inked = 0;
  for (int i = 0; i < length; i++) inked += dots[i] != 0;
  return inked * 8 <= length;
}

// On a laid-out page, true when the row is held back as part of a run of unchanged lines.
bool HeldInRun(RasterEncoder& encoder, const uint8_t* dots) {
  if (encoder.frameRows == 0) return false;
  if (encoder.repeats > 0 && memcmp(dots, encoder.last, encoder.rowBytes) == 0) {
    if (++encoder.repeats <= encoder.footerGap) return false;
    encoder.heldRows++;
    return true;
  }
  EndRun(encoder);
  if (!IsLines(dots, encoder.rowBytes)) return false;
  memcpy(encoder.last, dots, encoder.rowBytes);
  encoder.repeats = 1;
  return false;
}

}  // namespace

void EncodeRow(RasterEncoder& encoder, const uint8_t* dots) {
  const long row = encoder.row++;
  if (IsBlank(dots, encoder.rowBytes)) {
    if (encoder.repeats > 0) EndRun(encoder);
    SendBand(encoder);
    encoder.blankRows++;
    return;
  }
  if (HeldInRun(encoder, dots)) return;
  // Ink above the centred page's top: the page holds something else.
  if (!encoder.inked && row < encoder.centredTop) encoder.centredFooterFrom = -1;
  const bool footer = (encoder.footerFrom >= 0 && row >= encoder.footerFrom) ||
                      (encoder.centredFooterFrom >= 0 && row >= encoder.centredFooterFrom &&
                       row < encoder.centredEnd);
  if (footer && encoder.blankRows > encoder.footerGap) encoder.blankRows = encoder.footerGap;
  if (encoder.blankRows > 0 && (encoder.inked || encoder.keepLength))
    WriteFeed(encoder.sink, encoder.blankRows);
  encoder.blankRows = 0;
  encoder.inked = true;
  AddToBand(encoder, dots);
}

void FinishRasterPage(RasterEncoder& encoder) {
  if (encoder.repeats > 0) EndRun(encoder);
  SendBand(encoder);
  if (encoder.keepLength) WriteFeed(encoder.sink, encoder.blankRows);
  encoder.blankRows = 0;
  encoder.sink.flush(encoder.sink.context);
}
