// The byte sequences that the filters send to the printer of their own accord.
#pragma once

#include <cstddef>

#include "printer_sink.h"

inline constexpr unsigned char kInitialize[] = {0x1B, 0x40};              // ESC @
inline constexpr unsigned char kSelfTestPage[] = {0x12, 0x54};            // DC2 T
inline constexpr unsigned char kPartialCut[] = {0x1D, 0x56, 0x42, 0x00};  // GS V B 0
inline constexpr unsigned char kPaperStatusQuery[] = {0x10, 0x04, 0x04};  // DLE EOT 4
inline constexpr unsigned char kFullStatusQuery[] = {                     // DLE EOT 1..4
    0x10, 0x04, 0x01, 0x10, 0x04, 0x02, 0x10, 0x04, 0x03, 0x10, 0x04, 0x04};
inline constexpr unsigned char kRasterBandCommand[] = {0x1D, 0x76, 0x30, 0x00};  // GS v 0, m = 0
inline constexpr size_t kRasterBandHeaderSize = sizeof kRasterBandCommand + 4;   // + xL xH yL yH
inline constexpr int kMaxFeedDots = 255;

// Each command leaves in one write so that nothing can land inside it.
inline void WriteCommand(const PrinterSink& sink, const unsigned char* bytes, size_t length) {
  sink.write(sink.context, bytes, length);
}

template <size_t N>
inline void WriteCommand(const PrinterSink& sink, const unsigned char (&bytes)[N]) {
  WriteCommand(sink, bytes, N);
}

inline constexpr int kMaxDensity = 31;  // the darkest n of DC2 # n

// DC2 # n, n = 0 to kMaxDensity
inline void WriteDensity(const PrinterSink& sink, unsigned char density) {
  const unsigned char command[] = {0x12, 0x23, density};
  WriteCommand(sink, command);
}

// ESC t n: the code table that bytes from 0x80 print from
inline void WriteCodeTable(const PrinterSink& sink, unsigned char table) {
  const unsigned char command[] = {0x1B, 0x74, table};
  WriteCommand(sink, command);
}

inline constexpr unsigned char kDrawerPulseOn = 25;    // x 2 ms
inline constexpr unsigned char kDrawerPulseOff = 250;  // x 2 ms

// ESC p m t1 t2: a pulse on the drawer port; m = 0 drives pin 2, m = 1 pin 5
inline void WriteDrawerPulse(const PrinterSink& sink, unsigned char pin) {
  const unsigned char command[] = {0x1B, 0x70, pin, kDrawerPulseOn, kDrawerPulseOff};
  WriteCommand(sink, command);
}

// ESC J n, as many as it takes
inline void WriteFeed(const PrinterSink& sink, long dots) {
  for (; dots > 0; dots -= kMaxFeedDots) {
    const unsigned char command[] = {
        0x1B, 0x4A, static_cast<unsigned char>(dots > kMaxFeedDots ? kMaxFeedDots : dots)};
    WriteCommand(sink, command);
  }
}

// The header of a GS v 0 band: the command, then its width in bytes and its height in rows.
inline void FillRasterBandHeader(unsigned char* header, int rowBytes, int rows) {
  for (size_t i = 0; i < sizeof kRasterBandCommand; i++) header[i] = kRasterBandCommand[i];
  header[4] = static_cast<unsigned char>(rowBytes & 0xFF);
  header[5] = static_cast<unsigned char>(rowBytes >> 8);
  header[6] = static_cast<unsigned char>(rows & 0xFF);
  header[7] = static_cast<unsigned char>(rows >> 8);
}
