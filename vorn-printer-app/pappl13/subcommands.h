// The subcommands that the app does in PAPPL 1.3.1's place; each file says what PAPPL gets wrong.
#pragma once

#include <string>
#include <vector>

// `delete -d NAME` (delete_printer.cpp).
int DeletePrinter(const char* program, const std::vector<std::string>& words);
// `status [-d NAME]` (status_line.cpp).
int ShowStatus(const char* program, const std::vector<std::string>& words);
// After PAPPL's `options`: the driver's vendor `attributes` (vendor_options.cpp).
int ShowVendorOptions(const char* program, const std::vector<std::string>& words,
                      const std::vector<const char*>& attributes);
// After PAPPL's `add`: the driver's vendor `attributes` among the -o options, set on the new
// printer (added_printer_options.cpp).
int SetAddedPrinterOptions(const char* program, const std::vector<std::string>& words,
                           const std::vector<const char*>& attributes);
