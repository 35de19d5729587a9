// The serial scheme's device callbacks: the line opened and set up, the job's bytes written, the
// printer's status answers read back over the same line.
#include "serial_scheme.h"

#include <fcntl.h>
#include <glob.h>
#include <pappl/pappl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "serial_line.h"

namespace {

constexpr int kAnswerMilliseconds = 2000;            // a printer on a line answers in a few
constexpr auto kBusyFor = std::chrono::seconds(10);  // another connection's query or job

// The line's file descriptor, as the device's data.
int LineOf(pappl_device_t* device) {
  return static_cast<int>(reinterpret_cast<intptr_t>(papplDeviceGetData(device)));
}

bool ListSerial(pappl_device_cb_t found, void* data, pappl_deverror_cb_t, void*) {
  glob_t paths{};
  for (const char* pattern : {"/dev/ttyUSB*", "/dev/ttyACM*", "/dev/rfcomm*"})
    glob(pattern, paths.gl_pathc ? GLOB_APPEND : 0, nullptr, &paths);
  bool stop = false;
  for (size_t i = 0; i < paths.gl_pathc && !stop; i++) {
    const std::string path = paths.gl_pathv[i];
    const std::string info = "Serial port " + path.substr(5);
    stop = found(info.c_str(), ("serial:" + path).c_str(), "", data);
  }
  globfree(&paths);
  return stop;
}

// The path from a URI, serial:PATH?OPTIONS, and its options.
bool SplitUri(const char* uri, std::string& path, std::string& options) {
  if (strncmp(uri, "serial:", 7) != 0) return false;
  std::string rest = uri + 7;
  if (rest.rfind("//", 0) == 0) rest.erase(0, 2);  // serial:///dev/ttyS0
  const size_t question = rest.find('?');
  path = rest.substr(0, question);
  options = question == std::string::npos ? "" : rest.substr(question + 1);
  return !path.empty();
}

// Only a terminal under /dev: a printer's URI must not name a file to be written to.
int OpenTerminal(pappl_device_t* device, const std::string& path) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) {
    papplDeviceError(device, "Unable to open serial port \"%s\": %s", path.c_str(),
                     strerror(errno));
    return -1;
  }
  struct stat info {};
  if (strncmp(real, "/dev/", 5) != 0 || stat(real, &info) != 0 || !S_ISCHR(info.st_mode)) {
    papplDeviceError(device, "\"%s\" is not a serial port.", path.c_str());
    return -1;
  }
  const int fd = open(real, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    papplDeviceError(device, "Unable to open serial port \"%s\": %s", path.c_str(),
                     strerror(errno));
    return -1;
  }
  if (!isatty(fd)) {
    close(fd);
    papplDeviceError(device, "\"%s\" is not a serial port.", path.c_str());
    return -1;
  }
  return fd;
}

// One connection at a time on the line: the paper query and a job must not interleave.
bool TakeLine(int fd) {
  const auto until = std::chrono::steady_clock::now() + kBusyFor;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool OpenSerial(pappl_device_t* device, const char* uri, const char*) {
  std::string path, options;
  if (!SplitUri(uri, path, options)) {
    papplDeviceError(device, "Bad serial device URI \"%s\".", uri);
    return false;
  }
  const int fd = OpenTerminal(device, path);
  if (fd < 0) return false;
  termios line{};
  char error[256];
  if (!TakeLine(fd)) {
    papplDeviceError(device, "Serial port \"%s\" is busy.", path.c_str());
  } else if (tcgetattr(fd, &line) != 0) {
    papplDeviceError(device, "Unable to read serial port \"%s\": %s", path.c_str(),
                     strerror(errno));
  } else if (!SetSerialLine(options.c_str(), line, error, sizeof error)) {
    papplDeviceError(device, "%s", error);
  } else if (tcsetattr(fd, TCSANOW, &line) != 0) {
    papplDeviceError(device, "Unable to set up serial port \"%s\": %s", path.c_str(),
                     strerror(errno));
  } else {
    tcflush(fd, TCIFLUSH);  // an answer left from an earlier query is not this one's
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    papplDeviceSetData(device, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    return true;
  }
  close(fd);
  return false;
}

void CloseSerial(pappl_device_t* device) { close(LineOf(device)); }

ssize_t ReadSerial(pappl_device_t* device, void* buffer, size_t bytes) {
  pollfd ready{LineOf(device), POLLIN, 0};
  int got;
  while ((got = poll(&ready, 1, kAnswerMilliseconds)) < 0 && errno == EINTR) {
  }
  if (got <= 0) return got;  // 0: the printer did not answer
  ssize_t read;
  while ((read = ::read(ready.fd, buffer, bytes)) < 0 && errno == EINTR) {
  }
  return read;
}

ssize_t WriteSerial(pappl_device_t* device, const void* buffer, size_t bytes) {
  const char* at = static_cast<const char*>(buffer);
  size_t left = bytes;
  while (left > 0) {
    const ssize_t wrote = write(LineOf(device), at, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return -1;
    at += wrote;
    left -= static_cast<size_t>(wrote);
  }
  return static_cast<ssize_t>(bytes);
}

}  // namespace

int SerialLineOf(pappl_device_t* device) { return LineOf(device); }

void AddSerialScheme() {
  papplDeviceAddScheme("serial", PAPPL_DEVTYPE_CUSTOM_LOCAL, ListSerial, OpenSerial, CloseSerial,
                       ReadSerial, WriteSerial, nullptr, nullptr);
}
