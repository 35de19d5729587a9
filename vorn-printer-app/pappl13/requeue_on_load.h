// PAPPL 1.3.1 loads a job that was printing when the app died as processing, and nothing ever
// finishes it: the printer holds it, and the jobs after it, for ever.
// Seen: a kill mid-job, then a start (app_service_test, QueuedJobsSurviveACrashAndAStop).
// Fixed in: no release up to 1.4.11 (system-loadsave.c still loads the state as it was saved).
#pragma once

#include <pappl/pappl.h>

// Loads the state file, with the jobs that were printing when the app died queued again.
void LoadState(pappl_system_t* system, const char* path);
