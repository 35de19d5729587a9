// PAPPL 1.3.1's papplJobCreateWithFile puts the options it is given in the printer's -default
// group, never the job's (mainloop-support.c, _papplMainloopAddOptions reads a request without an
// operation as printer defaults): a job made by the app itself loses its attributes.
// Seen: in the source; the raw port's jobs need their drawer attributes.
// Fixed in: not known; 1.3.1 is the version read.
//
// The app makes such a job with PAPPL's own exported steps: the job with its attributes, its file
// at PAPPL's own name in the spool folder, then the job queued.
#pragma once

#include <pappl/pappl.h>

// A job of `username` on `printer` whose document is `filename` (moved into the spool folder),
// with `attributes` (job group) as its own; `format` and `name` must live as long as the job.
// A document cut off at its bound (`tooLong`, the message) is queued empty: the job ends aborted
// in its turn, document-unprintable-error, printing nothing. Null when PAPPL refuses it; the file
// is then removed.
pappl_job_t* SubmitJobWithFile(pappl_printer_t* printer, const char* username, const char* format,
                               const char* name, ipp_t* attributes, const char* filename,
                               const char* tooLong = nullptr);
