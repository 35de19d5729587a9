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

// The real-time commands: DLE, a second byte and n. Printers act on them wherever their bytes
// stand, inside image data too.
inline constexpr unsigned char kDle = 0x10;
struct RealTimeCommand {
  unsigned char second, firstN, lastN;
};
inline constexpr RealTimeCommand kRealTimeCommands[] = {
    {0x04, 1, 4},  // DLE EOT n: status, n 1-4
    {0x04, 7, 8},  // and 7, 8
    {0x05, 0, 2},  // DLE ENQ n: recovery
    {0x14, 1, 8},  // DLE DC4 fn: drawer pulse, power off, buzzer, buffer clear
};

// Whether the `left` bytes at `at` start a real-time command; two bytes when they start one that
// a third could finish.
inline bool StartsRealTimeCommand(const unsigned char* at, size_t left) {
  if (left < 2 || at[0] != kDle) return false;
  for (const RealTimeCommand& command : kRealTimeCommands)
    if (at[1] == command.second &&
        (left == 2 || (at[2] >= command.firstN && at[2] <= command.lastN)))
      return true;
  return false;
}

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
