// Fuzz target: texttovorn's content phase with a code page. "As sent" hands over exactly the bytes
// it was given; any other table keeps every byte below 0x80 of the input, in order.
#include "content_phase.h"
#include "receipt_options.h"
#include "start_page.h"

namespace {

const char* const kOptions[] = {"",
                                "CodePage=PC437",
                                "CodePage=PC850",
                                "CodePage=PC860",
                                "CodePage=PC863",
                                "CodePage=PC865",
                                "CodePage=WPC1252",
                                "CodePage=PC866",
                                "CodePage=PC852",
                                "CodePage=PC858"};

bool KeepsAscii(const std::string& input, const std::string& output) {
  size_t at = 0;
  for (unsigned char c : input) {
    if (c >= 0x80) continue;
    at = output.find(static_cast<char>(c), at);
    if (at == std::string::npos) return false;
    at++;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* options = kOptions[data[0] % (sizeof kOptions / sizeof kOptions[0])];
  const Captured got = RunContentPhase(StartPage, data + 1, size - 1, SettingsFromOptions(options));
  if (LooksGzipped(data + 1, size - 1)) return 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  if (options[0] == '\0' && got.printer != input) Mismatch("printer bytes", got.printer, input);
  if (!KeepsAscii(input, got.printer)) Mismatch("bytes below 0x80", got.printer, input);
  if (!got.messages.empty()) Mismatch("messages", got.messages, "");
  return 0;
}
