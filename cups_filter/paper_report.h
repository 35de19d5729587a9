// The paper sensor's answer as CUPS shows it: the roll as a marker (ATTR:) and the state reasons
// media-low and media-empty (STATE:), and the printer's answers read from the back channel.
#pragma once

#include <cstddef>

#include "paper_sensor.h"

// "ATTR: marker-..." for the roll, then the STATE: lines that set and clear the two reasons.
void ReportPaper(PaperState state);
// Reads up to `want` answer bytes from the back channel, for no longer than `seconds` in all;
// returns how many came.
size_t ReadPrinterAnswer(unsigned char* into, size_t want, double seconds);
// libcups's cupsBackChannelRead() reads once its wait is over, data or not: on a blocking back
// channel a printer that says nothing would stop the filter there.
void MakeBackChannelNonBlocking();
// Reads and drops what the printer said before a query, so that an old answer is not taken for
// the query's; false when there is no back channel to read (closed, or /dev/null).
bool DrainBackChannel();
// Before a receipt's first byte: asks the paper sensor (DLE EOT 4) and reports its answer; while
// the roll is out, says so and asks again about every second, as paper_sensor.h's policy says.
// False when the job was cancelled while it waited.
bool AwaitPaper();
