// PAPPL 1.3.1's papplSystemSaveState writes the state file in place (system-loadsave.c,
// cupsFileOpen "w"), and the app saves after every job change: a kill in the middle leaves the file
// empty or cut short, and the next start has no printers and no jobs.
// Seen: 1 of 6 SIGKILLs during a burst of submissions left an empty state file.
// Fixed in: not known; 1.3.1 is the version read.
//
// The state goes to a file of its own in the same folder, synced, then renamed over the old one:
// a kill at any moment leaves the old state or the new one, whole. The file is the owner's alone.
#pragma once

#include <pappl/pappl.h>

// Makes `path` what `write` puts into the folder's temporary file, or leaves it as it was.
bool ReplaceWhole(const char* path, bool (*write)(const char* part, void* data), void* data);
// Where the state is kept; before the first save.
void SetStatePath(const char* path);
// papplSystemSaveState through ReplaceWhole, to the state path: the save callback.
bool SaveStateWhole(pappl_system_t* system, void* unused);
// The same, at once, from any thread: at a job's start, which PAPPL does not save, so that a crash
// finds the job printing.
void SaveStateNow(pappl_system_t* system);
