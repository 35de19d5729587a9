// The command line around PAPPL's own subcommands: what PAPPL 1.3 gets wrong is done here, in the
// files of pappl13/.
#pragma once

#include <string>
#include <vector>

// Whether the subcommand is `drivers`, which only lists the drivers, as PAPPL reads the words.
bool ListsDrivers(const std::vector<std::string>& words);
// The exit status of a subcommand run here (delete, status, a submit refused), or -1 for PAPPL's.
int RunOwnSubcommand(const char* program, const std::vector<std::string>& words);
// After PAPPL's subcommand: `options` goes on with the receipt's own job attributes, `add` with
// the printer's own options (the receipt's defaults, the raw port).
int AfterSubcommand(const char* program, const std::vector<std::string>& words, int status);
