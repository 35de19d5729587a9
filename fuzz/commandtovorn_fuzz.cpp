// Fuzz target: commandtovorn's content phase against a plain model of it.
#include "command_model.h"
#include "content_phase.h"
#include "start_page.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ProvideBackChannel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Captured got = RunContentPhase(StartPage, data, size);
  // Checked after the run, so gzipped input still exercises the phase; only the comparison is
  // skipped, since the model would get the compressed bytes.
  if (LooksGzipped(data, size)) return 0;
  // The explicit size keeps zero bytes, so the model gets the whole input.
  const CommandOutput want = ModelCommands(std::string(reinterpret_cast<const char*>(data), size));
  if (got.printer != want.printer) Mismatch("printer bytes", got.printer, want.printer);
  if (got.messages != want.messages) Mismatch("messages", got.messages, want.messages);
  return 0;
}
