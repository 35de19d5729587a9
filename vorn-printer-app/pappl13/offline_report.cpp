// printer-state-reasons as PAPPL copies them, `offline` said as a report. Only the message is
// looked at: the caller holds the printer's lock, for reading or for writing.
#include "offline_report.h"


#include <cstring>
#include <string>
#include <vector>

#include "next_symbol.h"

namespace {

using CopyState = void (*)(pappl_printer_t*, ipp_tag_t, ipp_t*, pappl_client_t*, cups_array_t*);

// The message's last printer-state-reasons: the one just copied.
ipp_attribute_t* LastReasons(ipp_t* ipp) {
  ipp_attribute_t* last = nullptr;
  for (ipp_attribute_t* attr = ippFirstAttribute(ipp); attr != nullptr;
       attr = ippNextAttribute(ipp)) {
    const char* name = ippGetName(attr);
    if (name != nullptr && strcmp(name, "printer-state-reasons") == 0) last = attr;
  }
  return last;
}

}  // namespace

extern "C" void _papplPrinterCopyStateNoLock(pappl_printer_t* printer, ipp_tag_t group_tag,
                                             ipp_t* ipp, pappl_client_t* client,
                                             cups_array_t* ra) {
  static const auto papplsOwn =
      NextSymbol<CopyState>("_papplPrinterCopyStateNoLock");
  papplsOwn(printer, group_tag, ipp, client, ra);
  ipp_attribute_t* reasons = LastReasons(ipp);
  if (reasons == nullptr) return;
  bool offline = false;
  for (int i = 0; i < ippGetCount(reasons); i++)
    offline |= strcmp(ippGetString(reasons, i, nullptr), "offline") == 0;
  if (!offline) return;
  // Made again: libcups's ippDeleteValues will not delete a last value.
  std::vector<std::string> kept;
  for (int i = 0; i < ippGetCount(reasons); i++) {
    const std::string reason = ippGetString(reasons, i, nullptr);
    if (reason != "paused") kept.push_back(reason == "offline" ? "offline-report" : reason);
  }
  std::vector<const char*> values;
  for (const std::string& reason : kept) values.push_back(reason.c_str());
  ippDeleteAttribute(ipp, reasons);
  ippAddStrings(ipp, group_tag, IPP_TAG_KEYWORD, "printer-state-reasons",
                static_cast<int>(values.size()), nullptr, values.data());
}
