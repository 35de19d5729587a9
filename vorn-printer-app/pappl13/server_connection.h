// The plumbing of the subcommands that the app does in PAPPL 1.3.1's place (delete_printer.cpp,
// status_line.cpp, vendor_options.cpp): PAPPL's own connection to the running server, which
// libpappl exports and declares in no public header.
#pragma once

#include <pappl/pappl.h>

#include <string>
#include <vector>

// The running server: these subcommands ask it, and start none. nullptr, with the message, when
// it does not run or refuses the user.
http_t* ConnectToServer(const char* program);
// True, with the message, when the server runs as root and its local socket refuses this user
// (PAPPL's own subcommands would say it is not running, or start a private server of their own).
bool RefusedByServer(const char* program);
// The value after `flag` (such as -d), or nullptr.
const char* FlagValue(const std::vector<std::string>& words, const char* flag);
// The printer the command names, or the server's default.
bool PrinterName(const std::vector<std::string>& words, http_t* http, char (&name)[256]);
// Get-Printer-Attributes of `names`; `resource` gets the printer's path.
ipp_t* PrinterAttributes(http_t* http, const char* printer, const std::vector<const char*>& names,
                         char (&resource)[1024]);
// An HTTP request on a new connection to the server (PAPPL closes one after a page); the body read
// into `body`.
http_status_t Exchange(http_t* http, bool post, const char* path, const std::string& form,
                       std::string& body);
