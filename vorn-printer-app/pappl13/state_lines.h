// The state file's lines as PAPPL 1.3.1 writes them (system-loadsave.c, write_options): `Job` and
// `<Printer` lines of NAME="VALUE" pairs, every value quoted, a backslash before `\` and `"`.
#pragma once

#include <string>

// The value of `name` on such a line, found outside the quotes, quoted or not; `at` is where the
// value starts in the line.
bool FindStateValue(const std::string& line, const char* name, std::string& value, size_t& at);
