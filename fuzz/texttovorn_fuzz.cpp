// Fuzz target: texttovorn's content phase must hand over exactly the bytes it was given.
#include "content_phase.h"
#include "start_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Captured got = RunContentPhase(StartPage, data, size);
  if (LooksGzipped(data, size)) return 0;
  const std::string want(reinterpret_cast<const char*>(data), size);
  if (got.printer != want) Mismatch("printer bytes", got.printer, want);
  if (!got.messages.empty()) Mismatch("messages", got.messages, "");
  return 0;
}
