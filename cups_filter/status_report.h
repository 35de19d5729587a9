// The printer's status as CUPS shows it: the roll as a marker (ATTR:), each state as its reason
// (STATE:), and the printer's answers read from the back channel.
#pragma once

#include <cstddef>

#include "printer_status.h"

// "ATTR: marker-..." for the roll when the printer has told it, then the STATE: lines that set the
// reasons that show and clear the others the printer has told of.
void ReportStatus(const PrinterStatus& status);
// Reads up to `want` answer bytes from the back channel, for no longer than `seconds` in all;
// returns how many came.
size_t ReadPrinterAnswer(unsigned char* into, size_t want, double seconds);
// libcups's cupsBackChannelRead() reads once its wait is over, data or not: on a blocking back
// channel a printer that says nothing would stop the filter there.
void MakeBackChannelNonBlocking();
// Reads and drops what the printer said before a query, so that an old answer is not taken for
// the query's; false when there is no back channel to read (closed, or /dev/null).
bool DrainBackChannel();
// Before a receipt's first byte: asks the whole status (DLE EOT 1-4) and reports it; while the
// printer may not print, says why and asks again about every second, as printer_status.h's policy
// says. False when the job was cancelled while it waited.
bool AwaitPrinterForReceipt();
