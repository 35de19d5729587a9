// The server's life across restarts and stops: jobs cut off by a crash are queued again, and a stop
// keeps the queue and comes within seconds.
#pragma once

#include <pappl/pappl.h>

// Loads the state file, with the jobs that were printing when the app died queued again (PAPPL 1.3
// reloads them as processing, and nothing ever finishes them).
void LoadState(pappl_system_t* system, const char* path);

// SIGTERM, SIGINT and Shutdown-System save the state and end the process once no job is printing,
// or after kStopWaitSeconds; PAPPL 1.3 would wait up to a minute for every queued job. Called in
// the main thread before PAPPL starts any thread of its own.
inline constexpr int kStopWaitSeconds = 8;
void StopQuickly(pappl_system_t* system, const char* statePath, const char* socketPath);
