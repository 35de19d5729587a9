// The state file read once before PAPPL reads it: processing jobs become pending, and each one is
// named in the log.
#include "requeue_on_load.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "state_lines.h"
#include "whole_state.h"

extern "C" {
// PAPPL 1.3's start of a printer's next job, exported by libpappl, not declared.
void _papplPrinterCheckJobs(pappl_printer_t* printer);
}

namespace {

// A "Job" line's state 5 (processing) becomes 3 (pending); the job's id, 0 for another line.
int RequeueJobLine(std::string& line) {
  if (line.rfind("Job ", 0) != 0) return 0;
  std::string state, id;
  size_t at = 0, idAt = 0;
  if (!FindStateValue(line, "state", state, at) || state != "5") return 0;
  line[at] = '3';
  return FindStateValue(line, "id", id, idAt) ? atoi(id.c_str()) : 0;
}

struct Text {
  std::string bytes;
};

bool WriteText(const char* part, void* data) {
  const std::string& text = static_cast<Text*>(data)->bytes;
  FILE* out = fopen(part, "w");
  if (out == nullptr) return false;
  const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
  return fclose(out) == 0 && written;
}

// The main loop's first turn: each printer's queued jobs start.
bool StartLoadedJobs(pappl_system_t* system, void*) {
  papplSystemIteratePrinters(
      system,
      [](pappl_printer_t* printer, void*) {
        if (papplPrinterGetNumberOfActiveJobs(printer) > 0) _papplPrinterCheckJobs(printer);
      },
      nullptr);
  return false;
}

}  // namespace

void LoadState(pappl_system_t* system, const char* path) {
  std::vector<int> requeued;
  // What a kill in the middle of a save left.
  for (const char* end : {".part", ".pappl"}) unlink((std::string(path) + end).c_str());
  if (FILE* in = fopen(path, "r")) {
    Text text;
    std::string line;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, in) != nullptr) {
      line += buffer;
      if (line.back() != '\n' && !feof(in)) continue;
      if (const int id = RequeueJobLine(line)) requeued.push_back(id);
      text.bytes += line;
      line.clear();
    }
    fclose(in);
    if (!requeued.empty()) ReplaceWhole(path, WriteText, &text);
  }
  papplSystemLoadState(system, path);
  // Each printer's next ids saved ahead before any job is taken.
  SaveStateDurably(system);
  papplSystemAddTimerCallback(system, time(nullptr), 0, StartLoadedJobs, nullptr);
  for (const int id : requeued) {
    struct Found {
      int id;
      pappl_job_t* job = nullptr;
    } found{id};
    papplSystemIteratePrinters(
        system,
        [](pappl_printer_t* printer, void* data) {
          auto* found = static_cast<Found*>(data);
          if (pappl_job_t* job = papplPrinterFindJob(printer, found->id)) found->job = job;
        },
        &found);
    if (found.job != nullptr && papplJobGetState(found.job) == IPP_JSTATE_PENDING)
      papplLogJob(found.job, PAPPL_LOGLEVEL_INFO,
                  "The job was printing when the app stopped: it prints again from its start.");
    else
      papplLog(system, PAPPL_LOGLEVEL_WARN,
               "Job %d was printing when the app stopped and cannot print again: its document was "
               "not kept.",
               id);
  }
}
