// Bounded waits on clients, and the jobs whose documents were cut off.
#include "client_stalls.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "next_symbol.h"

namespace {

// A client's connection is served on a thread of its own, which reads its document too.
thread_local bool connectionStalled = false;

std::mutex cutOffLock;
struct CutOff {
  pappl_jreason_t reason;
  std::string message;
};
std::map<std::pair<pappl_printer_t*, int>, CutOff> cutOff;  // job ids are the printer's own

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

void MarkDocumentCutOff(pappl_job_t* job, pappl_jreason_t reason, const char* message) {
  const std::lock_guard<std::mutex> hold(cutOffLock);
  cutOff[{papplJobGetPrinter(job), papplJobGetID(job)}] = {reason, message};
}

bool DocumentCutOff(pappl_job_t* job) {
  CutOff why;
  {
    const std::lock_guard<std::mutex> hold(cutOffLock);
    const auto found = cutOff.find({papplJobGetPrinter(job), papplJobGetID(job)});
    if (found == cutOff.end()) return false;
    why = found->second;
    cutOff.erase(found);
  }
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", why.message.c_str());
  papplJobSetMessage(job, "%s", why.message.c_str());
  papplJobSetReasons(job, why.reason, PAPPL_JREASON_NONE);
  return true;
}
