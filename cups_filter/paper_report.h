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
// Reads and drops what the printer said before a query, so that an old answer is not taken for
// the query's.
void DrainBackChannel();
