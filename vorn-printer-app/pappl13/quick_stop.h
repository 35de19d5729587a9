// PAPPL 1.3.1's SIGTERM and Shutdown-System wait while any job is active, pending ones included,
// and give up only after 60 s; its `shutdown` subcommand can take 30 s.
// Seen: a stop with a queued job took a minute (app_service_test, QueuedJobsSurviveACrashAndAStop).
// Fixed in: no release up to 1.4.11 (system.c still waits up to 60 s; 1.4.9's "delay shutdown by
// 60 seconds" is another wait).
//
// SIGTERM, SIGINT and Shutdown-System save the state and end the process once no job is printing,
// or after kStopWaitSeconds; the queue is kept for the next start.
#pragma once

#include <pappl/pappl.h>

inline constexpr int kStopWaitSeconds = 8;
// Called in the main thread before PAPPL starts any thread of its own; `jobsPrinting` says how many
// jobs are printing, which the stop waits for.
void StopQuickly(pappl_system_t* system, const char* socketPath, int (*jobsPrinting)());
