// The printer held by one job thread at a time, which prints the pending jobs oldest first; PAPPL's
// own job processing does the rest.
#include "job_order.h"


#include <map>
#include <mutex>

#include "next_symbol.h"

namespace {

using JobProcess = void* (*)(pappl_job_t*);

void (*beforeEachJob)(pappl_printer_t*) = [](pappl_printer_t*) {};

std::mutex heldLock;  // taken inside PAPPL's locks (events), so never held while taking one
std::map<pappl_printer_t*, bool> held;  // a printer's entry goes with the printer

// Active jobs come newest first: the last pending one is the oldest. A raster job is pending for a
// moment before the app spools it (client_stalls.h): one without its file waits. None while the
// printer is stopped (paused), as PAPPL starts none then. Asked while the printer is held, so that
// no other thread starts the job found meanwhile.
pappl_job_t* OldestPendingJob(pappl_printer_t* printer) {
  pappl_job_t* oldest = nullptr;
  if (papplPrinterGetState(printer) == IPP_PSTATE_STOPPED) return nullptr;
  papplPrinterIterateActiveJobs(
      printer,
      [](pappl_job_t* job, void* found) {
        if (papplJobGetState(job) == IPP_JSTATE_PENDING && papplJobGetFilename(job) != nullptr)
          *static_cast<pappl_job_t**>(found) = job;
      },
      &oldest, 1, 0);
  return oldest;
}

bool Hold(pappl_printer_t* printer) {
  const std::lock_guard<std::mutex> hold(heldLock);
  bool& busy = held[printer];
  if (busy) return false;
  busy = true;
  return true;
}

// False when the printer went with its last job.
bool StillThere(pappl_printer_t* printer) {
  const std::lock_guard<std::mutex> hold(heldLock);
  return held.count(printer) > 0;
}

void Release(pappl_printer_t* printer) {
  const std::lock_guard<std::mutex> hold(heldLock);
  held[printer] = false;
}

}  // namespace

extern "C" void* _papplJobProcess(pappl_job_t* started) {
  static const auto papplsOwn = NextSymbol<JobProcess>("_papplJobProcess");
  pappl_printer_t* printer = papplJobGetPrinter(started);
  do {
    if (!Hold(printer)) return nullptr;  // the thread that holds it starts the next job
    while (pappl_job_t* job = OldestPendingJob(printer)) {
      beforeEachJob(printer);
      papplsOwn(job);  // returns once the job is finished and its device closed or kept
      if (!StillThere(printer)) return nullptr;
    }
    Release(printer);
    // A job that came while the printer was held, whose own thread found it held, is this one's.
  } while (OldestPendingJob(printer) != nullptr);
  return nullptr;
}

void OrderJobs(void (*beforeJob)(pappl_printer_t* printer)) { beforeEachJob = beforeJob; }

void ForgetDeletedPrinter(pappl_system_t*, pappl_printer_t* printer, pappl_job_t*,
                          pappl_event_t event, void*) {
  if (printer == nullptr || !(event & PAPPL_EVENT_PRINTER_DELETED)) return;
  const std::lock_guard<std::mutex> hold(heldLock);
  held.erase(printer);
}
