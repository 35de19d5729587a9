// The command line around PAPPL's own subcommands: what PAPPL 1.3 gets wrong is done here.
#pragma once

#include <string>
#include <vector>

// The arguments with `-n COPIES` said as `-o copies=COPIES`, which PAPPL 1.3 files but never sends.
std::vector<std::string> WithCopiesOption(int argc, char* argv[]);
// The exit status of a subcommand run here (delete, status, a submit refused), or -1 for PAPPL's.
int RunOwnSubcommand(const char* program, const std::vector<std::string>& words);
// After PAPPL's subcommand: `options` goes on with the receipt's own job attributes.
int AfterSubcommand(const char* program, const std::vector<std::string>& words, int status);
