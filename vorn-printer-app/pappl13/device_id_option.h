// PAPPL 1.3.1's `drivers -o device-id=ID` reads the ID as more options, so that it ends at its
// first space: `MDL:POS-80 180 dpi` reaches the auto-add choice as `MDL:POS-80`, and
// `COMMAND SET:ESC/POS` as `COMMAND`.
// Seen: app_models_test, AppDrivers.DeviceIdsChooseByMakeThenHead.
// Fixed in: not named in the change log up to 1.4.11.
//
// The app quotes the rest of such an argument, which is then one value.
#pragma once

#include <string>
#include <vector>

// `-o device-id=ID` quoted, spaces and all, so that PAPPL reads one value.
void QuoteDeviceIdOption(std::vector<std::string>& words);
