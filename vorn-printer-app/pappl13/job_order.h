// PAPPL 1.3.1 starts the newest pending job first (its active jobs are sorted newest first), and
// can start one job on two threads: a job thread marks its job processing only once it runs, and a
// job submitted meanwhile starts the same job again; both print it and finish it, the second while
// the next job prints.
// Seen: jobs from ten clients at once printed newest first, some twice (app_safety_test,
// TenClientsAtOncePrintEveryJobOnceAndInOrder).
// Fixed in: no release up to 1.4.11 (job-process.c still starts the job it is handed).
//
// The app defines PAPPL's job thread entry itself (libpappl takes its address from the GOT, so the
// executable's definition wins): a thread prints the oldest pending job, or ends at once while
// another thread's job is under way.
#pragma once

#include <pappl/pappl.h>

extern "C" void* _papplJobProcess(pappl_job_t* job);

// The event callback: a job's completion lets its printer's next job start.
void ReleasePrinterOnCompletion(pappl_system_t* system, pappl_printer_t* printer, pappl_job_t* job,
                                pappl_event_t event, void* data);
