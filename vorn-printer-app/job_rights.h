// What a job's client may do beyond printing, as the access rules marked the job, and what the
// job then shows of it: the commands left out of its bytes, or why nothing was printed.
#pragma once

#include <pappl/pappl.h>

#include "job_stream.h"

// The drawer's and the printer-control commands go unless the job's rights keep them.
JobStreamRules JobRightsRules(pappl_job_t* job);

// A job message and reason (warnings-detected, so that it completes with warnings) naming each
// kind of command that was left out, in Get-Job-Attributes and on the web page as in the log.
void ReportLeftOut(pappl_job_t* job, const JobStream& stream);

// The job prints nothing: `why` names what some printers would read (nullptr: it ends inside a
// command or spells a real-time command inside another).
void ReportJobRefused(pappl_job_t* job, const JobStreamRules& rules, const char* why);
