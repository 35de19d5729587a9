// `-o device-id=` quoted to its end.
#include "device_id_option.h"

void QuoteDeviceIdOption(std::vector<std::string>& words) {
  static const std::string kKey = "device-id=";
  for (size_t i = 1; i + 1 < words.size(); i++) {
    std::string& option = words[i + 1];
    if (words[i] != "-o" || option.compare(0, kKey.size(), kKey) != 0) continue;
    if (option.size() > kKey.size() && (option[kKey.size()] == '"' || option[kKey.size()] == '\''))
      continue;  // quoted already
    std::string quoted = kKey + '"';
    for (size_t at = kKey.size(); at < option.size(); at++) {
      if (option[at] == '"' || option[at] == '\\') quoted += '\\';
      quoted += option[at];
    }
    option = quoted + '"';
  }
}
