// Where printer bytes go: the printer stream (standard output) in the filters, or any other
// destination that takes whole writes.
#pragma once

#include <cstddef>
#include <cstdio>

struct PrinterSink {
  void (*write)(void* context, const unsigned char* bytes, size_t length);
  void (*flush)(void* context);  // sends what the sink holds on to the printer
  void* context;
};

inline void WriteToPrinterStream(void*, const unsigned char* bytes, size_t length) {
  fwrite(bytes, 1, length, stdout);
}

inline void FlushPrinterStream(void*) { fflush(stdout); }

inline constexpr PrinterSink kPrinterStream{WriteToPrinterStream, FlushPrinterStream, nullptr};
