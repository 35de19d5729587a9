// The state file replaced whole: written beside it, synced, renamed, and the rename synced.
#include "whole_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex saving;  // the main loop's saves and the job threads'
std::string statePath;

bool Sync(const char* path, int flags) {
  const int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

}  // namespace

// The lock is held from start to end because every save of one path uses the same .part name.
bool ReplaceWhole(const char* path, bool (*write)(const char* part, void* data), void* data) {
  const std::lock_guard<std::mutex> hold(saving);
  const std::string part = std::string(path) + ".part";
  const std::string name(path);
  const size_t slash = name.rfind('/');
  // "/var/lib/state" gives "/var/lib", "/state" gives "/", and a bare "state" gives ".".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  unlink(part.c_str());  // what a kill left
  // Created empty with mode 0600 before `write` opens it by name; O_EXCL fails if the name exists
  // again.
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The data is synced before the rename, so a power cut cannot leave the name on unwritten
  // contents. Any step that fails leaves the old file in place.
  if (fd < 0 || close(fd) != 0 || !write(part.c_str(), data) ||
      !Sync(part.c_str(), O_RDONLY | O_NOFOLLOW) || rename(part.c_str(), path) != 0) {
    unlink(part.c_str());
    return false;
  }
  Sync(folder.c_str(), O_RDONLY | O_DIRECTORY);
  return true;
}

void SetStatePath(const char* path) {
  const std::lock_guard<std::mutex> hold(saving);
  statePath = path;
}

bool SaveStateWhole(pappl_system_t* system, void*) {
  std::string path;
  {
    // The inner block frees the lock before ReplaceWhole takes it again; locking a std::mutex
    // twice in one thread could hang. An empty path means none was set, and nothing is saved.
    const std::lock_guard<std::mutex> hold(saving);
    path = statePath;
  }
  return !path.empty() &&
         ReplaceWhole(
             path.c_str(),
             [](const char* part, void* saved) {
               return papplSystemSaveState(static_cast<pappl_system_t*>(saved), part);
             },
             system);
}

void SaveStateNow(pappl_system_t* system) { SaveStateWhole(system, nullptr); }
