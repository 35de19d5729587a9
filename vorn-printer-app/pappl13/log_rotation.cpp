// Standard error as a pipe in front of its file, so that PAPPL never rotates it.
#include "log_rotation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

namespace {

void CopyLog(int pipe, int file) {
  sigset_t stopSignals;  // the server's stop is the main loop's to take
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipe, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
    for (ssize_t at = 0; got > 0 && at < got;) {
      const ssize_t put = write(file, buffer + at, static_cast<size_t>(got - at));
      if (put <= 0 && errno != EINTR) return;
      if (put > 0) at += put;
    }
}

}  // namespace

void KeepStandardErrorFromRotation() {
  struct stat info {};
  int ends[2];
  if (fstat(2, &info) != 0 || !S_ISREG(info.st_mode) || pipe2(ends, O_CLOEXEC) != 0) return;
  const int file = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (file < 0 || dup2(ends[1], 2) < 0) {
    close(ends[0]);
    close(ends[1]);
    if (file >= 0) close(file);
    return;
  }
  close(ends[1]);
  std::thread(CopyLog, ends[0], file).detach();
}
