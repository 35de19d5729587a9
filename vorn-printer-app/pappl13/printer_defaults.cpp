// PAPPL 1.3.1 stores any value of a vendor attribute as the printer's default
// (Set-Printer-Attributes, the web page's Printing Defaults): the app's check runs first, and a
// value outside the attribute's keywords, or outside its range of numbers, leaves every default
// as it was.
// Seen: receipt-cut-default=sideways stored (app_access_test, OnlyValidValuesAreAccepted).
// Fixed in: not checked beyond 1.3.1.
#include <pappl/pappl.h>

#include <cstdlib>
#include <string>

#include "next_symbol.h"

extern "C" bool papplPrinterSetDriverDefaults(pappl_printer_t* printer,
                                              pappl_pr_driver_data_t* data, int num_vendor,
                                              cups_option_t* vendor) {
  using Set = bool (*)(pappl_printer_t*, pappl_pr_driver_data_t*, int, cups_option_t*);
  static const auto papplsOwn =
      NextSymbol<Set>("papplPrinterSetDriverDefaults");
  if (printer == nullptr || data == nullptr) return false;
  ipp_t* attributes = papplPrinterGetDriverAttributes(printer);
  bool valid = true;
  for (int i = 0; i < num_vendor && valid; i++) {
    const std::string supported = std::string(vendor[i].name) + "-supported";
    ipp_attribute_t* keywords = ippFindAttribute(attributes, supported.c_str(), IPP_TAG_KEYWORD);
    ipp_attribute_t* range = ippFindAttribute(attributes, supported.c_str(), IPP_TAG_RANGE);
    valid = keywords == nullptr || ippContainsString(keywords, vendor[i].value);
    if (range != nullptr) {  // PAPPL drops the default for a value that is no number
      char* end = nullptr;
      const long value = strtol(vendor[i].value, &end, 10);
      int upper = 0;
      const int lower = ippGetRange(range, 0, &upper);
      valid = *vendor[i].value != '\0' && *end == '\0' && value >= lower && value <= upper;
    }
  }
  ippDelete(attributes);
  return valid && papplsOwn(printer, data, num_vendor, vendor);
}
