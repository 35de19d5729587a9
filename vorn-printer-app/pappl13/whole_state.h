// PAPPL 1.3.1's papplSystemSaveState writes the state file in place (system-loadsave.c,
// cupsFileOpen "w") and returns true whatever its writes did: a kill in the middle, or a full disk,
// leaves the file empty or cut short, and the next start has no printers and no jobs. It saves the
// printer's next job id only as it is, so that ids handed out since the last save are handed out
// again after a kill; it keeps every completed job that its own clean-up left (which, under load,
// is all of them, newest first); and it takes the system's, each printer's and each job's lock, so
// that a saver must hold none of them, nor any lock that a thread holding one of them waits for.
// Seen: 1 of 6 SIGKILLs during a burst left an empty state file; a full disk left it at 0 bytes;
// job ids given twice after kills; 3,284 job lines kept with MaxCompletedJobs 100.
// Fixed in: not known; 1.3.1 is the version read.
//
// PAPPL's save goes to a file of its own, is checked whole, then is written again, edited, to the
// folder's part file, synced, and renamed over the old one: a kill or a failed write at any moment
// leaves the old state or the new one, whole; a failed save is logged and tried again. Each
// printer's saved next job id runs a block ahead of the ids given, so that no id is ever given
// twice; only the newest completed jobs that the printer's limit keeps are written; a job that
// printed whole is written completed from the moment its cut was sent. Saves are one at a time,
// and a caller waits for a save that began after its call. The file is the owner's alone.
#pragma once

#include <pappl/pappl.h>

// Makes `path` what `write` puts into the folder's temporary file, or leaves it as it was.
bool ReplaceWhole(const char* path, bool (*write)(const char* part, void* data), void* data);
// Where the state and the job files are kept, before the first save; failed saves are tried again
// from the system's main loop.
void SetStatePath(pappl_system_t* system, const char* path, const char* spool);
// The state saved and on disk, with the jobs' files, before it returns: true once it is. From any
// thread that holds no lock of PAPPL's (a client's after a document arrived, a job's, the main
// loop's); a failed save is tried again from the main loop.
bool SaveStateDurably(pappl_system_t* system);
// The save callback of PAPPL's main loop.
bool SaveStateWhole(pappl_system_t* system, void* unused);
// Asks the main loop to save soon, from any thread, whatever locks it holds.
void SaveStateSoon(pappl_system_t* system);
// The job's last byte and its cut reached the printer: saved completed at once, whatever happens
// before PAPPL finishes it.
void SavePrintedWhole(pappl_job_t* job);
// Whether the printer's saved next job id is past `id`.
bool IdSavedAhead(pappl_printer_t* printer, int id);
// PAPPL's job creation (libpappl calls it through its PLT, so the executable's definition wins):
// a new id past the saved block saves first, and a job whose id cannot be saved ahead is refused.
extern "C" pappl_job_t* _papplJobCreate(pappl_printer_t* printer, int job_id, const char* username,
                                        const char* format, const char* job_name, ipp_t* attrs);
