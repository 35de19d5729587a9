// PAPPL 1.3.1's `drivers -o device-id=ID` reads the ID as more options, so that it ends at its
// first space: `MDL:POS-80 180 dpi` reaches the auto-add choice as `MDL:POS-80`, and
// `COMMAND SET:ESC/POS` as `COMMAND`.
// Seen: app_models_test, AppDrivers.DeviceIdsChooseByMakeThenHead.
// Fixed in: not named in the change log up to 1.4.11.
//
// The app quotes the rest of such an argument, which is then one value.
#include "command_line.h"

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
