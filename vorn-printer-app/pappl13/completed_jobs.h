// PAPPL 1.3.1 keeps every completed job while jobs keep coming: its clean-up
// (_papplPrinterCleanJobsNoLock, job.c) walks a printer's completed jobs newest first and stops at
// the first one completed in the last minute, so that under load none is ever removed (and once
// jobs stop, it removes the newest beyond the limit, not the oldest). Memory, the time of every save
// and of every Get-Jobs grow with the number of jobs printed.
// Seen: 21 MB more resident per 1,000 jobs; the answer to Print-Job four times slower after 3,000.
// Fixed in: no release up to 1.4.11 (job.c still breaks out of the walk at a recent job).
//
// The app's clean-up in PAPPL's place (libpappl calls it through its PLT, with the printer's lock
// held, so the executable's definition wins): the oldest completed jobs beyond the printer's limit
// go, every second rather than a minute after a job ended. PAPPL's job lists are found once in its printer object, beside the fields that its public
// getters read (the three job limits, then the lists, then the next job id); where they are not
// found, PAPPL's own clean-up runs.
#pragma once

#include <pappl/pappl.h>

extern "C" void _papplPrinterCleanJobsNoLock(pappl_printer_t* printer);
// PAPPL's clean-up run from the main loop every second.
void ForgetCompletedJobsPromptly(pappl_system_t* system);
