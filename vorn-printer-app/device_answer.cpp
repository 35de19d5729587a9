// The answer's wait: poll() on the connection's descriptor where the app can reach it.
#include "device_answer.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "pappl13/socket_descriptor.h"
#include "printer_commands.h"
#include "serial_scheme.h"

namespace {

// The connection's descriptor; -1 for none that the app can reach (USB).
int AnswerDescriptor(pappl_device_t* device, const char* uri) {
  if (strncmp(uri, "socket:", 7) == 0) return SocketDescriptor(device);
  if (strncmp(uri, "serial:", 7) == 0) return SerialLineOf(device);
  return -1;
}

bool Readable(int fd, int milliseconds) {
  pollfd ready{fd, POLLIN, 0};
  int got;
  while ((got = poll(&ready, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  return got > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

size_t BytesWritten(pappl_device_t* device) {
  pappl_devmetrics_t metrics{};
  papplDeviceGetMetrics(device, &metrics);
  return metrics.write_bytes;
}

}  // namespace

Reply AskPrinterStatus(pappl_device_t* device, const char* uri, double seconds,
                       unsigned char answers[4], size_t& count) {
  count = 0;
  const int fd = AnswerDescriptor(device, uri);
  unsigned char stale[64];
  while (fd >= 0 && Readable(fd, 0)) {
    if (papplDeviceRead(device, stale, sizeof stale) <= 0) return Reply::Gone;
  }
  papplDeviceFlush(device);
  const size_t before = BytesWritten(device);
  papplDeviceWrite(device, kFullStatusQuery, sizeof kFullStatusQuery);
  papplDeviceFlush(device);  // PAPPL says nothing of a failed flush; its byte count does
  if (BytesWritten(device) - before != sizeof kFullStatusQuery) return Reply::Gone;
  if (fd < 0) {  // USB
    const ssize_t got = papplDeviceRead(device, answers, 4);
    count = got > 0 ? static_cast<size_t>(got) : 0;
    return count > 0 ? Reply::Answered : Reply::Silent;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (count < 4) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Readable(fd, static_cast<int>(left.count()))) break;
    const ssize_t got = papplDeviceRead(device, answers + count, 4 - count);
    if (got == 0 && count == 0) return Reply::Gone;
    if (got <= 0) break;
    count += static_cast<size_t>(got);
  }
  return count > 0 ? Reply::Answered : Reply::Silent;
}
