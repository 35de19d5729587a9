// The device ID's fields, and the numbers in them that name a roll, a resolution or a head.
#include "device_id.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Tries the word at each offset, ignoring case, so a command list such as "ESC/POS,TSPL" holds
// "esc/pos".
bool Holds(std::string_view value, std::string_view word) {
  for (size_t at = 0; at + word.size() <= value.size(); at++)
    if (SameWord(value.substr(at, word.size()), word)) return true;
  return false;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Calls `take` with each field's key and value: "KEY:value;" pairs, spaces around keys ignored.
template <typename Take>
void ForEachField(std::string_view id, Take take) {
  while (!id.empty()) {
    // The last field may lack its ';': find then gives npos, which the minimum turns into the rest
    // of the string, and the removal below is capped so that it never passes the end.
    const size_t end = std::min(id.find(';'), id.size());
    const std::string_view field = id.substr(0, end);
    id.remove_prefix(std::min(end + 1, id.size()));
    const size_t colon = field.find(':');
    // A field without a colon is skipped. Only the first colon splits, so later ones stay in the
    // value.
    if (colon == std::string_view::npos) continue;
    take(Trimmed(field.substr(0, colon)), field.substr(colon + 1));
  }
}

// What the ID's numbers matched in the model table; 0 where nothing did.
struct Hints {
  int rollMm = 0, dotsPerInch = 0, headDots = 0;
};

// Each number standing alone (not part of a longer one): "POS-58", "58mm", "180dpi", "576 dots".
void ReadNumbers(std::string_view text, Hints& hints) {
  for (size_t at = 0; at < text.size();) {
    if (!isdigit(static_cast<unsigned char>(text[at]))) {
      at++;
      continue;
    }
    // The bound keeps the number within an int: 99999 may still take a digit, giving at most
    // 999999. The second loop skips the digits left over, so that the tail of a serial number is
    // not read as a number of its own.
    int number = 0;
    size_t end = at;
    while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])) && number < 100000)
      number = number * 10 + (text[end++] - '0');
    while (end < text.size() && isdigit(static_cast<unsigned char>(text[end]))) end++;
    // Only figures found in the table leave a hint, and a later match replaces an earlier one.
    // There is no early exit, as one number may match several fields.
    for (const PrinterModel& model : kPrinterModels) {
      if (number == model.rollMm) hints.rollMm = number;
      if (number == model.dotsPerInch) hints.dotsPerInch = number;
      if (number == model.headDots) hints.headDots = number;
    }
    at = end;
  }
}

// From 0 to 3, one point for each figure that matches.
int Agreement(const PrinterModel& model, const Hints& hints) {
  return (hints.rollMm == model.rollMm) + (hints.dotsPerInch == model.dotsPerInch) +
         (hints.headDots == model.headDots);
}

// The family whose make the device names; the generic models for any other make, or none named.
const ModelFamily* FamilyOfMake(std::string_view make) {
  for (const ModelFamily* family : kModelFamilies)
    if (family->ownCommands && SameWord(Trimmed(make), family->make)) return family;
  return &kGenericFamily;
}

}  // namespace

const PrinterModel* ModelForDeviceId(const char* deviceId) {
  if (deviceId == nullptr) return nullptr;
  bool escPos = false;
  const ModelFamily* family = &kGenericFamily;
  Hints hints;
  ForEachField(deviceId, [&](std::string_view key, std::string_view value) {
    if (SameWord(key, "CMD") || SameWord(key, "COMMAND SET"))
      escPos |= Holds(value, "ESC/POS");
    else if (SameWord(key, "MFG") || SameWord(key, "MANUFACTURER"))
      family = FamilyOfMake(value);
    else if (SameWord(key, "MDL") || SameWord(key, "MODEL") || SameWord(key, "DES") ||
             SameWord(key, "DESCRIPTION"))
      ReadNumbers(value, hints);
  });
  // Decided after all the fields, since they may come in any order.
  if (!escPos) return nullptr;
  const Hints fallback{kDefaultPrinterModel.rollMm, kDefaultPrinterModel.dotsPerInch,
                       kDefaultPrinterModel.headDots};
  const PrinterModel* best = nullptr;
  int most = 0;
  // The default model's figures get their turn only when no model of the family matches a single
  // hint.
  for (const Hints& wanted : {hints, fallback}) {
    // A model needs at least one match, and the strict comparison leaves a tie with the earlier
    // table entry: two matches beat one, but a second model with two changes nothing.
    for (const PrinterModel& model : kPrinterModels)
      if (const int agreed = Agreement(model, wanted); model.family == family && agreed > most) {
        best = &model;
        most = agreed;
      }
    if (best != nullptr) return best;
  }
  // Null here: the family shares no figure with the default model either.
  return best;
}
