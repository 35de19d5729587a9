// The options string that the frame's rules read: the job's own, made safe and completed with the
// queue's defaults.
#pragma once

#include "printer_models.h"

// A copy of `jobOptions` in which the values that CUPS fills from the client (its file name and
// host) can no longer name an option, followed by the defaults of the PPD at `ppdPath` (nullptr:
// none) for the darkness, the cut, the page length, the bands, the cash drawer and its pin and the
// code page, each where the job does not name it. The caller frees it; nullptr when out of memory.
// `model`, when given, gets the model that the PPD names (nullptr for none).
char* JobOptions(const char* jobOptions, const char* ppdPath, const PrinterModel** model = nullptr);
