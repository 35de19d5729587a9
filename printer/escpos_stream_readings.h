// Every reading of an ESC/POS stream that printers of this family make. Printers differ where a
// command's parameters or data leave the ranges that they check (a fixed-length barcode with data
// after it, a CODE39 ended by *, a length, mode or function out of range, a data byte outside the
// barcode's set) and where a barcode or an image comes after text on the line, which some read as
// normal data. The readings are followed side by side, the same ones as one: a stream is safe for
// a client who may not reach the drawer or the printer's settings when no reading holds such a
// command, none ends inside a command, and no real-time command is spelt across other bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "escpos_stream.h"

// Readings side by side; a stream that parts into more is judged unsafe (no receipt does).
inline constexpr int kMaxEscPosReadings = 32;

struct EscPosStreamReading {
  EscPosReader reader;
  bool lineHasData;  // text or a column image on the line: later images and barcodes are text
};

struct EscPosReadings {
  bool drawer, control;  // which commands make the stream unsafe
  EscPosStreamReading readings[kMaxEscPosReadings];
  int count;
  unsigned char recent[10];  // the stream's last bytes, for real-time commands spelt across others
  size_t recentHave;
  const char* unsafe;  // why the stream is not safe ("ESC p" in a reading, ...); nullptr: safe
};

void StartEscPosReadings(EscPosReadings& readings, bool drawer, bool control);
void ReadEscPosReadings(EscPosReadings& readings, const unsigned char* bytes, size_t length);
// At the stream's end: nullptr when it is safe, else why not. The readings start again.
const char* FinishEscPosReadings(EscPosReadings& readings);
