// The filters' printer stream: standard output, buffered by stdio.
#pragma once

#include <cstdio>

#include "printer_sink.h"

inline void WriteToPrinterStream(void*, const unsigned char* bytes, size_t length) {
  fwrite(bytes, 1, length, stdout);
}

inline void FlushPrinterStream(void*) { fflush(stdout); }

inline constexpr PrinterSink kPrinterStream{WriteToPrinterStream, FlushPrinterStream, nullptr};
