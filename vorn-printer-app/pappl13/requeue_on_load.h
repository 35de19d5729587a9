// PAPPL 1.3.1 loads a job that was printing when the app died as processing, and nothing ever
// finishes it: the printer holds it, and the jobs after it, for ever. Nor does it start the jobs
// it loads: they wait until another job or a Resume-Printer comes.
// Seen: a kill mid-job, then a start (app_service_test, AJobCutOffByACrashPrintsAgainOnce). Its
// state file quotes every value (state="5", write_options in system-loadsave.c).
// Fixed in: no release up to 1.4.11 (system-loadsave.c still loads the state as it was saved).
#pragma once

#include <pappl/pappl.h>

// Loads the state file, with the jobs that were printing when the app died queued again, each
// named in the log, and starts the queued jobs once the main loop runs.
void LoadState(pappl_system_t* system, const char* path);
