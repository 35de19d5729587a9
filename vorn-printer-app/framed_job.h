// Raw ESC/POS and text jobs: the job file's bytes framed as the text filter frames them (the
// prologue, each copy cut off, the end), a client that may not open the drawer losing the job's
// drawer commands.
#pragma once

#include <pappl/pappl.h>

// The driver's own format: an ESC/POS stream, framed.
bool PrintEscPos(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
// The MIME filter for text/plain: the same frame, in the job's code table.
bool PrintText(pappl_job_t* job, pappl_device_t* device, void* data);
