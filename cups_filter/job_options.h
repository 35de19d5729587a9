// The options string that the frame's rules read: the job's own, made safe and completed with the
// queue's defaults.
#pragma once

#include "queue_model.h"

// A copy of `jobOptions` in which the values that CUPS fills from the client (its file name and
// host) can no longer name an option, followed, with `queueDefaults`, by the defaults of the PPD at
// `ppdPath` (nullptr: none) for the darkness, the cut, the page length, the bands, the cash drawer
// and its pin and the code page, each where the job does not name it. The caller frees it; nullptr
// when out of memory. `queue`, when given, gets the queue from the same reading of the PPD: the job
// reads it once.
char* JobOptions(const char* jobOptions, const char* ppdPath, bool queueDefaults = true,
                 Queue* queue = nullptr);
