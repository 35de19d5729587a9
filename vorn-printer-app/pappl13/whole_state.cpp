// The state file replaced whole: PAPPL's save checked and edited, written beside the file,
// synced, renamed, and the rename synced; one save at a time.
#include "whole_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "next_symbol.h"
#include "state_lines.h"

extern "C" {
// PAPPL 1.3's mark of a changed configuration, which its main loop saves; exported, not declared.
void _papplSystemConfigChanged(pappl_system_t* system);
}

namespace {

// Ids saved ahead of the ids given: a block, renewed once half of it is given.
constexpr int kIdBlock = 100;

std::string statePath, spoolPath;

// The saves, one at a time: a caller waits for a save that began after its call.
std::mutex gate;
std::condition_variable saveEnded;
unsigned long asked = 0, tried = 0, done = 0;
bool running = false;
std::atomic<bool> tryAgain{false};

// What the edit of a save knows beyond PAPPL: held only while the text is edited, never while
// PAPPL is called.
std::mutex known;
std::map<std::string, int> savedAhead;                 // a printer's saved next id
std::set<std::pair<std::string, int>> printedWhole;    // (printer, job) printed to the cut

bool Sync(const char* path, int flags) {
  const int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  const bool closed = close(fd) == 0;
  errno = synced ? errno : error;
  return closed && synced;
}

bool ReadAll(const char* path, std::string& text) {
  FILE* in = fopen(path, "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
  const bool read = !ferror(in);
  return fclose(in) == 0 && read;
}

bool WriteAll(const char* path, const std::string& text) {
  FILE* out = fopen(path, "wb");
  if (out == nullptr) return false;
  const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
  const int error = errno;
  const bool closed = fclose(out) == 0;
  if (!written) errno = error;
  return written && closed;
}

// A save as PAPPL ends it: every printer closed, the last line whole. A write that failed
// leaves it cut short (or empty), which PAPPL does not say.
bool Whole(const std::string& text) {
  if (text.empty() || text.back() != '\n' || text.find("\nUUID ") == std::string::npos) return false;
  size_t opened = 0, closed = 0;
  for (size_t at = 0; (at = text.find("<Printer ", at)) != std::string::npos; at++) opened++;
  for (size_t at = 0; (at = text.find("</Printer>\n", at)) != std::string::npos; at++) closed++;
  return opened == closed &&
         (opened == 0 || text.compare(text.size() - 11, 11, "</Printer>\n") == 0);
}

struct Edit {
  std::map<std::string, int> ahead;  // the next ids this save writes
  std::string text;
};

// PAPPL's save with the next ids a block ahead, the jobs that printed whole completed, and only
// the newest completed jobs that each printer's limit keeps (PAPPL lists a printer's jobs newest
// first).
void EditState(const std::string& saved, Edit& edit) {
  const std::lock_guard<std::mutex> hold(known);
  std::string printer;
  int keep = 0, kept = 0;
  size_t from = 0;
  while (from < saved.size()) {
    const size_t end = saved.find('\n', from);
    std::string line = saved.substr(from, end - from + 1);
    from = end + 1;
    std::string value;
    size_t at = 0;
    if (line.rfind("<Printer ", 0) == 0 && FindStateValue(line, "name", value, at)) {
      printer = value;
      keep = 100;  // PAPPL's own until the line says
      kept = 0;
    } else if (line.rfind("MaxCompletedJobs ", 0) == 0) {
      keep = atoi(line.c_str() + 17);
    } else if (line.rfind("NextJobId ", 0) == 0) {
      const int next = atoi(line.c_str() + 10);
      int& ahead = edit.ahead[printer];
      ahead = savedAhead.count(printer) ? savedAhead[printer] : 0;
      if (next + kIdBlock / 2 > ahead) ahead = next + kIdBlock;
      line = "NextJobId " + std::to_string(ahead) + "\n";
    } else if (line.rfind("Job ", 0) == 0 && FindStateValue(line, "state", value, at)) {
      std::string id;
      size_t idAt = 0;
      const auto job = std::make_pair(printer, FindStateValue(line, "id", id, idAt) ? atoi(id.c_str()) : 0);
      int state = atoi(value.c_str());
      if (state >= IPP_JSTATE_CANCELED) {
        printedWhole.erase(job);  // PAPPL's own end from now on
      } else if (printedWhole.count(job)) {
        line.replace(at, value.size(), std::to_string(IPP_JSTATE_COMPLETED));
        if (!FindStateValue(line, "completed", value, at))
          line.insert(line.size() - 1, " completed=\"" + std::to_string(time(nullptr)) + "\"");
        state = IPP_JSTATE_COMPLETED;
      }
      if (state >= IPP_JSTATE_CANCELED && keep > 0 && ++kept > keep) continue;
    }
    edit.text += line;
  }
}

struct Save {
  pappl_system_t* system;
  Edit edit;
};

bool WriteSave(const char* part, void* data) {
  auto* save = static_cast<Save*>(data);
  const std::string own = statePath + ".pappl";
  std::string saved;
  const bool made = papplSystemSaveState(save->system, own.c_str()) && ReadAll(own.c_str(), saved);
  const int error = errno;
  unlink(own.c_str());
  if (!made || !Whole(saved)) {
    errno = made ? ENOSPC : error;  // a save cut short: its writes failed
    return false;
  }
  // The spool's names on disk before the state that names them (each document is synced as it
  // arrives, document_copy.h).
  Sync(spoolPath.c_str(), O_RDONLY | O_DIRECTORY);
  EditState(saved, save->edit);
  return WriteAll(part, save->edit.text);
}

// One save, made by the caller: true once on disk.
bool SaveOnce(pappl_system_t* system) {
  Save save{system, {}};
  if (statePath.empty()) return false;
  if (!ReplaceWhole(statePath.c_str(), WriteSave, &save)) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR,
             "Unable to save the state to \"%s\": %s. The previous state is kept; the save is "
             "tried again.",
             statePath.c_str(), strerror(errno));
    tryAgain = true;
    return false;
  }
  const std::lock_guard<std::mutex> hold(known);
  for (const auto& [printer, ahead] : save.edit.ahead) savedAhead[printer] = ahead;
  return true;
}

bool RetryFailedSave(pappl_system_t* system, void*) {
  if (tryAgain.exchange(false)) _papplSystemConfigChanged(system);
  return true;
}

}  // namespace

bool ReplaceWhole(const char* path, bool (*write)(const char* part, void* data), void* data) {
  const std::string part = std::string(path) + ".part";
  const std::string name(path);
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  unlink(part.c_str());  // what a kill left
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || close(fd) != 0 || !write(part.c_str(), data) ||
      !Sync(part.c_str(), O_RDONLY | O_NOFOLLOW) || rename(part.c_str(), path) != 0) {
    const int error = errno;
    unlink(part.c_str());
    errno = error;
    return false;
  }
  Sync(folder.c_str(), O_RDONLY | O_DIRECTORY);
  return true;
}

void SetStatePath(pappl_system_t* system, const char* path, const char* spool) {
  statePath = path;
  spoolPath = spool;
  papplSystemAddTimerCallback(system, time(nullptr) + 1, 1, RetryFailedSave, nullptr);
}

bool SaveStateDurably(pappl_system_t* system) {
  std::unique_lock<std::mutex> hold(gate);
  const unsigned long mine = ++asked;
  while (tried < mine) {
    if (running) {
      saveEnded.wait(hold);
      continue;
    }
    running = true;
    const unsigned long covers = asked;
    hold.unlock();
    const bool saved = SaveOnce(system);
    hold.lock();
    running = false;
    tried = covers;
    if (saved) done = covers;
    saveEnded.notify_all();
  }
  return done >= mine;
}

bool SaveStateWhole(pappl_system_t* system, void*) { return SaveStateDurably(system); }

void SaveStateSoon(pappl_system_t* system) { _papplSystemConfigChanged(system); }

void SavePrintedWhole(pappl_job_t* job) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  {
    const std::lock_guard<std::mutex> hold(known);
    printedWhole.emplace(papplPrinterGetName(printer), papplJobGetID(job));
  }
  SaveStateDurably(papplPrinterGetSystem(printer));
}

bool IdSavedAhead(pappl_printer_t* printer, int id) {
  const std::lock_guard<std::mutex> hold(known);
  const auto saved = savedAhead.find(papplPrinterGetName(printer));
  return saved != savedAhead.end() && id < saved->second;
}

extern "C" pappl_job_t* _papplJobCreate(pappl_printer_t* printer, int job_id, const char* username,
                                        const char* format, const char* job_name, ipp_t* attrs) {
  using Create = pappl_job_t* (*)(pappl_printer_t*, int, const char*, const char*, const char*,
                                  ipp_t*);
  static const auto papplsOwn = NextSymbol<Create>("_papplJobCreate");
  pappl_job_t* job = papplsOwn(printer, job_id, username, format, job_name, attrs);
  if (job == nullptr || job_id > 0 || statePath.empty()) return job;  // a loaded job keeps its id
  const int id = papplJobGetID(job);
  if (IdSavedAhead(printer, id) ||
      (SaveStateDurably(papplPrinterGetSystem(printer)) && IdSavedAhead(printer, id)))
    return job;
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job's id could not be saved ahead: the job is refused.");
  papplJobCancel(job);
  return nullptr;
}
