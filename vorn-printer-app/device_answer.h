// The paper question on a PAPPL device, its answer awaited within a bound of the app's own (PAPPL
// 1.3's socket and USB reads wait 10 s: pappl13/socket_descriptor.h), and a connection that has
// gone told from a printer that says nothing.
#pragma once

#include <pappl/pappl.h>

enum class Reply { Answered, Silent, Gone };

// Drops what the printer said before, sends DLE EOT 4 and waits up to `seconds` for the one-byte
// answer. A USB printer's wait is PAPPL's own.
Reply AskPaperSensor(pappl_device_t* device, const char* uri, double seconds,
                     unsigned char& answer);
