// PAPPL 1.3.1 waits on a client without end: a connection's reads block until the client sends
// or hangs up, and a PWG or Apple raster document is printed while it arrives (job-process.c,
// _papplJobProcessRaster, with the printer held as the processing job). A document cut off is
// printed as far as it came.
// Seen: a client that sent the start of a streamed Print-Job and kept the connection open held up
// the next receipt for 148 s, until it hung up (app_bounds_test,
// ClientThatStopsSendingIsDroppedAndItsJobAbortedWhileTheNextReceiptPrints).
// Fixed in: not known (only 1.3.1's source was read).
//
// Every connection's reads and writes give up after kClientStallSeconds without a byte, and a job
// whose document was cut off is aborted when its turn comes, having printed nothing. Every
// document, raster included, is spooled (document_copy.h) and printed from its file
// (raster_file_job.cpp). The function below takes the place of libcups's own (libpappl calls it
// through its PLT, so the executable's definition wins) and calls the original.
#pragma once

#include <pappl/pappl.h>

inline constexpr int kClientStallSeconds = 15;

extern "C" http_t* httpAcceptConnection(int fd, int blocking);

// Whether this thread's client stopped sending: its last read ended for that.
bool ConnectionStalled();
// The job's document did not arrive whole: the job's reason and message once its turn comes.
void MarkDocumentCutOff(pappl_job_t* job,
                        pappl_jreason_t reason = PAPPL_JREASON_JOB_DATA_INSUFFICIENT,
                        const char* message = "The document did not arrive whole.");
// True, once, for a job whose client stopped sending its document; the job's message and
// reasons then say so. The print callbacks ask it first and print nothing when it is.
bool DocumentCutOff(pappl_job_t* job);
