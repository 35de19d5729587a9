// The completed jobs beyond a printer's limit removed, oldest first.
#include "completed_jobs.h"

#include <cstddef>
#include <cstring>
#include <ctime>

#include "next_symbol.h"

namespace {

// Where the three job lists (active, all, completed) are in PAPPL's printer object: just after
// the three job limits, and just before the next job id.
struct JobLists {
  bool looked = false;
  size_t at = 0;  // 0: not found
};

template <typename Value>
Value At(const pappl_printer_t* printer, size_t offset) {
  Value value;
  memcpy(&value, reinterpret_cast<const unsigned char*>(printer) + offset, sizeof value);
  return value;
}

// The lists are found where every field around them holds what the getters say, after the
// printer's contact, driver data and supplies and a few pointers and numbers.
size_t FindJobLists(const pappl_printer_t* printer) {
  pappl_printer_t* own = const_cast<pappl_printer_t*>(printer);
  const int limits[3] = {papplPrinterGetMaxActiveJobs(own), papplPrinterGetMaxCompletedJobs(own),
                         papplPrinterGetMaxPreservedJobs(own)};
  const int next = papplPrinterGetNextJobID(own);
  const size_t bound = sizeof(pappl_contact_t) + sizeof(pappl_pr_driver_data_t) +
                       sizeof(pappl_supply_t) * PAPPL_MAX_SUPPLY + 1024;
  constexpr size_t kPointer = alignof(cups_array_t*);
  for (size_t at = 0; at < bound; at += alignof(int)) {
    if (At<int>(printer, at) != limits[0] || At<int>(printer, at + 4) != limits[1] ||
        At<int>(printer, at + 8) != limits[2])
      continue;
    const size_t lists = (at + sizeof limits + kPointer - 1) / kPointer * kPointer;
    cups_array_t* found[3];
    for (int n = 0; n < 3; n++) found[n] = At<cups_array_t*>(printer, lists + n * sizeof(void*));
    if (found[0] != nullptr && found[1] != nullptr && found[2] != nullptr && found[0] != found[1] &&
        found[1] != found[2] && At<int>(printer, lists + 3 * sizeof(void*)) == next)
      return lists;
  }
  return 0;
}

}  // namespace

extern "C" void _papplPrinterCleanJobsNoLock(pappl_printer_t* printer) {
  static JobLists lists;  // one layout for every printer
  if (!lists.looked) {
    lists.at = FindJobLists(printer);
    lists.looked = true;
    if (lists.at == 0)
      papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN,
                      "PAPPL's job lists were not found: its own clean-up of completed jobs runs.");
  }
  if (lists.at == 0) {
    using Clean = void (*)(pappl_printer_t*);
    static const auto papplsOwn = NextSymbol<Clean>("_papplPrinterCleanJobsNoLock");
    papplsOwn(printer);
    return;
  }
  cups_array_t* all = At<cups_array_t*>(printer, lists.at + sizeof(void*));
  cups_array_t* completed = At<cups_array_t*>(printer, lists.at + 2 * sizeof(void*));
  const int keep = papplPrinterGetMaxCompletedJobs(printer);
  if (keep <= 0) return;
  // Newest first: the last ones are the oldest. The list of all jobs frees each job it loses.
  while (cupsArrayCount(completed) > keep) {
    auto* job = static_cast<pappl_job_t*>(cupsArrayIndex(completed, cupsArrayCount(completed) - 1));
    cupsArrayRemove(completed, job);
    cupsArrayRemove(all, job);
  }
}

void ForgetCompletedJobsPromptly(pappl_system_t* system) {
  papplSystemAddTimerCallback(
      system, time(nullptr) + 1, 1,
      [](pappl_system_t* of, void*) {
        papplSystemCleanJobs(of);
        return true;
      },
      nullptr);
}
