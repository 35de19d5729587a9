// Bounded waits on clients, and the jobs whose documents were cut off.
#include "client_stalls.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "next_symbol.h"

namespace {

// A client's connection is served on a thread of its own, which reads its document too.
thread_local bool connectionStalled = false;

std::mutex cutOffLock;
std::set<std::pair<pappl_printer_t*, int>> cutOff;  // job ids are the printer's own

int GiveUp(http_t* http, void*) {
  connectionStalled = true;
  // What PAPPL reads of it next ends at once: the answer goes out, then the connection ends.
  shutdown(httpGetFd(http), SHUT_RD);
  return 0;
}

}  // namespace

extern "C" http_t* httpAcceptConnection(int fd, int blocking) {
  using Accept = http_t* (*)(int, int);
  static const auto cupsOwn = NextSymbol<Accept>("httpAcceptConnection");
  http_t* http = cupsOwn(fd, blocking);
  if (http != nullptr) httpSetTimeout(http, kClientStallSeconds, GiveUp, nullptr);
  return http;
}

bool ConnectionStalled() { return connectionStalled; }

void MarkDocumentCutOff(pappl_job_t* job) {
  const std::lock_guard<std::mutex> hold(cutOffLock);
  cutOff.emplace(papplJobGetPrinter(job), papplJobGetID(job));
}

bool DocumentCutOff(pappl_job_t* job) {
  {
    const std::lock_guard<std::mutex> hold(cutOffLock);
    if (cutOff.erase({papplJobGetPrinter(job), papplJobGetID(job)}) == 0) return false;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The document did not arrive whole.");
  papplJobSetMessage(job, "The document did not arrive whole.");
  papplJobSetReasons(job, PAPPL_JREASON_JOB_DATA_INSUFFICIENT, PAPPL_JREASON_NONE);
  return true;
}
