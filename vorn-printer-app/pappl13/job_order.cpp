// The printer's job under way, kept from the job thread's start until PAPPL reports the job
// completed; PAPPL's own job processing does the rest.
#include "job_order.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "paper_status.h"

namespace {

using JobProcess = void* (*)(pappl_job_t*);

std::mutex underWayLock;  // taken inside PAPPL's locks (events), so never held while taking one
std::map<pappl_printer_t*, pappl_job_t*> underWay;

// Active jobs come newest first: the last pending one is the oldest. A raster job is pending for a
// moment before the app spools it (client_stalls.h): one without its file waits.
pappl_job_t* OldestPendingJob(pappl_printer_t* printer) {
  pappl_job_t* oldest = nullptr;
  papplPrinterIterateActiveJobs(
      printer,
      [](pappl_job_t* job, void* found) {
        if (papplJobGetState(job) == IPP_JSTATE_PENDING && papplJobGetFilename(job) != nullptr)
          *static_cast<pappl_job_t**>(found) = job;
      },
      &oldest, 1, 0);
  return oldest;
}

}  // namespace

extern "C" void* _papplJobProcess(pappl_job_t* started) {
  static const auto papplsOwn = reinterpret_cast<JobProcess>(dlsym(RTLD_NEXT, "_papplJobProcess"));
  pappl_printer_t* printer = papplJobGetPrinter(started);
  pappl_job_t* job = OldestPendingJob(printer);
  {
    const std::lock_guard<std::mutex> hold(underWayLock);
    pappl_job_t*& current = underWay[printer];
    if (job == nullptr || current != nullptr) return nullptr;  // the job under way starts the next
    current = job;
  }
  WatchPrinter(printer);  // PAPPL asks for no status while the job waits for its device
  papplsOwn(job);
  const std::lock_guard<std::mutex> hold(underWayLock);
  if (underWay[printer] == job) underWay[printer] = nullptr;
  return nullptr;
}

// PAPPL reports the completion before it looks for the next job to start.
void ReleasePrinterOnCompletion(pappl_system_t*, pappl_printer_t* printer, pappl_job_t* job,
                                pappl_event_t event, void*) {
  if (printer == nullptr) return;
  const std::lock_guard<std::mutex> hold(underWayLock);
  if (event & PAPPL_EVENT_PRINTER_DELETED)
    underWay.erase(printer);
  else if ((event & PAPPL_EVENT_JOB_COMPLETED) && job != nullptr && underWay[printer] == job)
    underWay[printer] = nullptr;
}
