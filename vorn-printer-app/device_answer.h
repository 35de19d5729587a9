// The status question (DLE EOT 1-4) on a PAPPL device, its answer awaited within a bound of the app's own (PAPPL
// 1.3's socket and USB reads wait 10 s: pappl13/socket_descriptor.h), and a connection that has
// gone told from a printer that says nothing.
#pragma once

#include <pappl/pappl.h>

enum class Reply { Answered, Silent, Gone };

// Drops what the printer said before, sends DLE EOT 1, 2, 3 and 4 in one write and waits up to
// `seconds` in all for the four answers; `count` says how many came (Answered: one at least). A
// USB printer is read once, its wait PAPPL's own.
Reply AskPrinterStatus(pappl_device_t* device, const char* uri, double seconds,
                       unsigned char answers[4], size_t& count);
