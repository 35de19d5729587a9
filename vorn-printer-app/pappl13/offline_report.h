// PAPPL 1.3.1 knows the printer reason `offline` alone, which IPP reads as an error, and shows a
// printer whose device does not open for a job as stopped and `paused`, as if an administrator had
// paused it (job-process.c, start_job; printer-ipp.c, _papplPrinterCopyStateNoLock).
// Seen: an unplugged printer showed as paused.
// Fixed in: not known; 1.3.1 is the version read.
//
// The app defines PAPPL's copy of a printer's state attributes itself (libpappl takes its address
// from the GOT, so the executable's definition wins): PAPPL's own copy, then `offline`, which the
// app sets for a printer it cannot reach or that says it is offline, is shown as `offline-report`,
// and the `paused` that PAPPL adds beside it goes. PAPPL 1.3.1 has no way to show a reason it has
// no bit for, nor a printer-state-message other than the state's own: a hook adds the app's.
#pragma once

#include <pappl/pappl.h>

extern "C" void _papplPrinterCopyStateNoLock(pappl_printer_t* printer, ipp_tag_t group_tag,
                                             ipp_t* ipp, pappl_client_t* client, cups_array_t* ra);

// The app's own reasons for `printer`, up to `room` of them into `reasons`, and a message for
// printer-state-message (null: PAPPL's). Called with the printer's lock held: it may take no
// PAPPL lock.
using StateReasonsHook = size_t (*)(pappl_printer_t* printer, const char** reasons, size_t room,
                                    const char** message);
void SetStateReasonsHook(StateReasonsHook hook);
