// Fuzz target: rastertovorn's job on any byte stream as CUPS raster, headers included. Whatever the
// input, every band on the printer stream is whole and every message is a CUPS message line.
#include <unistd.h>

#include <cstdint>

#include "content_phase.h"
#include "print_raster.h"
#include "receipt_options.h"
#include "printed_raster.h"

namespace {

bool AreMessageLines(const std::string& messages) {
  for (size_t at = 0; at < messages.size();) {
    const size_t end = messages.find('\n', at);
    if (end == std::string::npos) return false;
    const std::string line = messages.substr(at, end - at);
    if (line.rfind("PAGE: ", 0) != 0 && line.rfind("INFO: ", 0) != 0 &&
        line.rfind("ERROR: ", 0) != 0)
      return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = JobDescriptor(data, size);
  int status = -1;
  const Captured got =
      Capture([&] { status = PrintRaster(fd, SettingsFromOptions("Cut=CutMedia NoPaperSensor")); });
  close(fd);
  const PrintedRaster printed = DecodePrintedRaster(got.printer);
  if (!printed.error.empty()) Mismatch("printer bytes", got.printer, printed.error);
  if (!AreMessageLines(got.messages)) Mismatch("messages", got.messages, "CUPS message lines");
  if (status != 0 && status != 1) Mismatch("exit status", std::to_string(status), "0 or 1");
  if (got.printer.empty() != (status == 1 && got.messages.find("PAGE: ") == std::string::npos))
    Mismatch("printer bytes", got.printer, "none exactly when no page was printed");
  return 0;
}
