// printer-state-reasons as PAPPL copies them, `offline` said as a report, and the app's own reasons
// and message. Only the message is looked at: the caller holds the printer's lock, for reading or
// for writing.
#include "offline_report.h"


#include <cstring>
#include <string>
#include <vector>

#include "next_symbol.h"

namespace {

using CopyState = void (*)(pappl_printer_t*, ipp_tag_t, ipp_t*, pappl_client_t*, cups_array_t*);

StateReasonsHook appReasons = nullptr;

ipp_attribute_t* LastNamed(ipp_t* ipp, const char* wanted) {
  ipp_attribute_t* last = nullptr;
  for (ipp_attribute_t* attr = ippFirstAttribute(ipp); attr != nullptr;
       attr = ippNextAttribute(ipp)) {
    const char* name = ippGetName(attr);
    if (name != nullptr && strcmp(name, wanted) == 0) last = attr;
  }
  return last;
}

}  // namespace

void SetStateReasonsHook(StateReasonsHook hook) { appReasons = hook; }

extern "C" void _papplPrinterCopyStateNoLock(pappl_printer_t* printer, ipp_tag_t group_tag,
                                             ipp_t* ipp, pappl_client_t* client,
                                             cups_array_t* ra) {
  static const auto papplsOwn =
      NextSymbol<CopyState>("_papplPrinterCopyStateNoLock");
  papplsOwn(printer, group_tag, ipp, client, ra);
  const char* added[16];
  const char* message = nullptr;
  const size_t count =
      appReasons != nullptr ? appReasons(printer, added, sizeof added / sizeof added[0], &message)
                            : 0;
  if (message != nullptr) {
    if (ipp_attribute_t* said = LastNamed(ipp, "printer-state-message"))
      ippSetString(ipp, &said, 0, message);
  }
  ipp_attribute_t* reasons = LastNamed(ipp, "printer-state-reasons");
  if (reasons == nullptr) return;
  bool offline = false;
  for (int i = 0; i < ippGetCount(reasons); i++)
    offline |= strcmp(ippGetString(reasons, i, nullptr), "offline") == 0;
  if (!offline && count == 0) return;
  // Made again: libcups's ippDeleteValues will not delete a last value.
  std::vector<std::string> kept;
  for (int i = 0; i < ippGetCount(reasons); i++) {
    const std::string reason = ippGetString(reasons, i, nullptr);
    if (reason == "none" && count > 0) continue;
    if (reason != "paused" || !offline) kept.push_back(reason == "offline" ? "offline-report" : reason);
  }
  for (size_t i = 0; i < count; i++) kept.push_back(added[i]);
  std::vector<const char*> values;
  for (const std::string& reason : kept) values.push_back(reason.c_str());
  ippDeleteAttribute(ipp, reasons);
  ippAddStrings(ipp, group_tag, IPP_TAG_KEYWORD, "printer-state-reasons",
                static_cast<int>(values.size()), nullptr, values.data());
}
