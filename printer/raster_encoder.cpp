// The raster encoder: bands, feeds and blank paper.
#include "raster_encoder.h"

#include <cstring>

namespace {

bool IsBlank(const uint8_t* dots, int length) {
  for (int i = 0; i < length; i++)
    if (dots[i] != 0) return false;
  return true;
}

// The header always says exactly how many rows follow it.
void SendBand(RasterEncoder& encoder) {
  if (encoder.rows == 0) return;
  FillRasterBandHeader(encoder.band, encoder.rowBytes, encoder.rows);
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
}

void EncodeRow(RasterEncoder& encoder, const uint8_t* dots) {
  if (IsBlank(dots, encoder.rowBytes)) {
    SendBand(encoder);
    encoder.blankRows++;
    return;
  }
  if (encoder.blankRows > 0 && (encoder.inked || encoder.keepLength))
    WriteFeed(encoder.sink, encoder.blankRows);
  encoder.blankRows = 0;
  encoder.inked = true;
  memcpy(
      encoder.band + kRasterBandHeaderSize + static_cast<size_t>(encoder.rows) * encoder.rowBytes,
      dots, encoder.rowBytes);
  if (++encoder.rows == encoder.bandRows) SendBand(encoder);
}

void EncodeFittedRow(RasterEncoder& encoder, const HeadFit& fit) {
  uint8_t head[kMaxHeadBytes];
  GreyRowToHead(fit.row, fit.fittedWidth, false, fit.fittedRows - 1, encoder.rowBytes * 8, head);
  EncodeRow(encoder, head);
}

void FinishRasterPage(RasterEncoder& encoder) {
  SendBand(encoder);
  if (encoder.keepLength) WriteFeed(encoder.sink, encoder.blankRows);
  encoder.blankRows = 0;
  encoder.sink.flush(encoder.sink.context);
}
