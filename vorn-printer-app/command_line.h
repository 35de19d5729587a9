// The command line around PAPPL's own subcommands: what PAPPL 1.3 gets wrong is done here, in the
// files of pappl13/.
#pragma once

#include <string>
#include <vector>

// The arguments with `-n COPIES` said as `-o copies=COPIES` (pappl13/copies_flag.cpp).
std::vector<std::string> WithCopiesOption(int argc, char* argv[]);
// `-o device-id=ID` quoted, spaces and all, so that PAPPL reads one value
// (pappl13/device_id_option.cpp).
void QuoteDeviceIdOption(std::vector<std::string>& words);
// Whether the subcommand is `drivers`, which only lists the drivers, as PAPPL reads the words.
bool ListsDrivers(const std::vector<std::string>& words);
// The exit status of a subcommand run here (delete, status, a submit refused), or -1 for PAPPL's.
int RunOwnSubcommand(const char* program, const std::vector<std::string>& words);
// After PAPPL's subcommand: `options` goes on with the receipt's own job attributes.
int AfterSubcommand(const char* program, const std::vector<std::string>& words, int status);
