// PAPPL 1.3.1 refuses a PWG or Apple raster document while another job prints ("server-error-busy:
// Currently printing another job.", job-ipp.c, _papplJobCopyDocumentData), and aborts the job, as
// it does any job whose document it could not write, holding the printer's and the job's locks
// while it asks for the system's: the reverse of papplSystemSaveState's order, so that a save
// meanwhile hangs every request for good. Nor does it sync the document, or save the job with its
// document before it answers: a kill after the answer loses an acknowledged job.
// Seen: 20 clients of every document type on 4 printers hung the app within seconds
// (app_load_test, TwentyClientsOfEveryDocumentTypeOnFourPrintersNeverHang); every stack held the
// busy refusal's abort and a save.
// Fixed in: no release up to 1.4.11 (job-ipp.c still refuses raster while a job prints).
//
// The app copies every document itself, in PAPPL's place (libpappl calls it through its PLT, so
// the executable's definition wins): into the job's file, synced, the job queued as any other, and
// the state saved with it before the answer. A document that does not fit is refused before it is
// acknowledged, its job cancelled, which takes no lock out of order. One cut off is queued to
// abort when its turn comes, having printed nothing (client_stalls.h).
#pragma once

#include <pappl/pappl.h>

extern "C" void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job);

#include <cstdint>

// The most that a document arriving now may hold, counted as it arrives expanded (a gzip upload as
// what it becomes), and the answer to one that holds more: read on unwritten for a bounded while,
// then refused with `status` and `message`.
struct DocumentRoom {
  uint64_t bytes;
  ipp_status_t status;
  char message[256];
};
// The app's bound, asked for each document; none until it is set.
void SetDocumentRoom(void (*room)(pappl_system_t* system, DocumentRoom& room));
