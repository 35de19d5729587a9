// The job run: argument check, job file, and the phases in their fixed order.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "frame.h"

namespace {

constexpr int kFilterArgs = 7;
constexpr int kOptionsArg = 5;
constexpr int kFileArg = 6;

// Descriptors 3 and 4 are the back and side channels. Left closed, as when a filter is started by
// hand, the job file would take 3 and every back-channel read would eat the job itself.
void ReserveChannels() {
  for (int fd = 3; fd <= 4; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// The scheduler acts on lines such as "STATE: ..." that it reads here, so a path must not be able
// to start a line of its own.
void ReportUnopenable(const char* path) {
  char shown[4096];
  size_t n = 0;
  for (; path[n] != '\0' && n < sizeof shown - 1; n++) {
    const unsigned char c = path[n];
    shown[n] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  shown[n] = '\0';
  fprintf(stderr, "ERROR: Unable to open file %s!\n", shown);
}

}  // namespace

int RunJob(const Filter& filter, int argc, char* argv[]) {
  if (argc != kFilterArgs) {
    fprintf(stderr, "ERROR: Unknow Command in driver %s!\n", filter.name);
    return 1;
  }
  ReserveChannels();
  cups_file_t* file = cupsFileOpen(argv[kFileArg], "r");
  if (file == nullptr) {
    ReportUnopenable(argv[kFileArg]);
    return 1;
  }
  Setup(argv[kOptionsArg]);
  filter.StartPage(file);
  cupsFileClose(file);
  EndPage(argv[kOptionsArg], filter.completedMessage);
  // The cut that EndPage wrote leaves with the flush of a normal exit.
  return 0;
}
