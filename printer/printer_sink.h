// Where printer bytes go: the filters' printer stream, a PAPPL device, or a test's capture; any
// destination that takes whole writes.
#pragma once

#include <cstddef>

struct PrinterSink {
  void (*write)(void* context, const unsigned char* bytes, size_t length);
  void (*flush)(void* context);  // sends what the sink holds on to the printer
  void* context;
};
