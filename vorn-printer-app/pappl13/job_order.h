// PAPPL 1.3.1 starts the newest pending job first (its active jobs are sorted newest first), and
// can start one job on two threads: a job thread marks its job processing only once it runs, and a
// job submitted meanwhile starts the same job again; both print it and finish it, the second while
// the next job prints. Its job thread also decides to close the printer's device before it takes
// the printer's lock, and closes it under the next job when that job starts in between.
// Seen: jobs from ten clients at once printed newest first, some twice; a job printed once, then
// started again without its file (which PAPPL had removed) and left a prologue alone on the
// printer and the job aborted; a job whose device was closed under it after its first byte
// (app_safety_test, TenClientsAtOncePrintEveryJobOnceAndInOrder).
// Fixed in: no release up to 1.4.11 (job-process.c still starts the job it is handed, and
// finish_job still counts the active jobs before it locks the printer).
//
// The app defines PAPPL's job thread entry itself (libpappl takes its address from the GOT, so the
// executable's definition wins): one thread at a time holds the printer and prints its pending
// jobs oldest first, each after the one before has wholly finished, its device closed or not; a
// thread that finds the printer held ends at once.
#pragma once

#include <pappl/pappl.h>

extern "C" void* _papplJobProcess(pappl_job_t* job);

// What the app does before each job of a printer starts, on the thread that holds the printer
// (PAPPL asks for no status while a job waits for its device). Set before the first job.
void OrderJobs(void (*beforeJob)(pappl_printer_t* printer));

// The event callback: a deleted printer is held by no thread.
void ForgetDeletedPrinter(pappl_system_t* system, pappl_printer_t* printer, pappl_job_t* job,
                          pappl_event_t event, void* data);
