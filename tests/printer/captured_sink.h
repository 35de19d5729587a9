// A printer sink that keeps what the printer side sends, for tests in process.
#pragma once

#include <string>
#include <vector>

#include "printer_sink.h"

struct Captured {
  std::string bytes;
  std::vector<size_t> flushedAt;  // how many bytes had been written at each flush
};

inline PrinterSink CaptureTo(Captured& captured) {
  return {[](void* context, const unsigned char* bytes, size_t length) {
            static_cast<Captured*>(context)->bytes.append(reinterpret_cast<const char*>(bytes),
                                                          length);
          },
          [](void* context) {
            auto* c = static_cast<Captured*>(context);
            c->flushedAt.push_back(c->bytes.size());
          },
          &captured};
}
