// PAPPL 1.3.1 saves a job made with Create-Job whose document has not come yet without its format,
// and its loader stops reading the printer's jobs at such a line ("Bad Job definition"): every
// older job of that printer is gone after the next start.
// Seen: a guest's Create-Job left waiting, the app stopped and started (app_lan_test,
// AWaitingJobLosesNoOlderJobOverARestart); system-loadsave.c writes no format when it is NULL.
// Fixed in: not known (1.3.1's source read).
#pragma once

// Gives each job line of the state file at `path` that lacks a format one, before PAPPL reads it:
// PAPPL then loads the job (which has no file, so it ends aborted) and every job after it.
void GiveFormatlessJobsAFormat(const char* path);
