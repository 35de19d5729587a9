// Bounded waits on clients, raster documents spooled, and the jobs whose documents were cut off.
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

void MarkCutOff(pappl_job_t* job) {
  const std::lock_guard<std::mutex> hold(cutOffLock);
  cutOff.emplace(papplJobGetPrinter(job), papplJobGetID(job));
}

// PAPPL made the job pending before it streams the document: held again until the file is in,
// so that no job thread takes it meanwhile, under the hold its client asked for if any.
void HoldWhileSpooling(pappl_job_t* job) {
  char until[64] = "";
  time_t untilTime = 0;
  if (papplJobGetReasons(job) & PAPPL_JREASON_JOB_HOLD_UNTIL_SPECIFIED) {
    const char* keyword = ippGetString(papplJobGetAttribute(job, "job-hold-until"), 0, nullptr);
    if (keyword != nullptr) snprintf(until, sizeof until, "%s", keyword);
    untilTime = ippDateToTime(ippGetDate(papplJobGetAttribute(job, "job-hold-until-time"), 0));
  }
  papplJobHold(job, nullptr, until[0] != '\0' ? until : nullptr, untilTime);
}

}  // namespace

extern "C" http_t* httpAcceptConnection(int fd, int blocking) {
  using Accept = http_t* (*)(int, int);
  static const auto cupsOwn = NextSymbol<Accept>("httpAcceptConnection");
  http_t* http = cupsOwn(fd, blocking);
  if (http != nullptr) httpSetTimeout(http, kClientStallSeconds, GiveUp, nullptr);
  return http;
}

extern "C" void _papplJobSubmitFile(pappl_job_t* job, const char* filename) {
  using Submit = void (*)(pappl_job_t*, const char*);
  static const auto papplsOwn = NextSymbol<Submit>("_papplJobSubmitFile");
  // PAPPL's own spooling reads until the client stops, and takes a stall for the end.
  if (connectionStalled) MarkCutOff(job);
  papplsOwn(job, filename);
}

// In the place of PAPPL's streaming: the document into the job's file, then queued as any job.
extern "C" void _papplJobProcessRaster(pappl_job_t* job, pappl_client_t* client) {
  HoldWhileSpooling(job);
  http_t* http = papplClientGetHTTP(client);
  char filename[1024] = "";
  const int file = papplJobOpenFile(job, filename, sizeof filename, nullptr, nullptr, "w");
  bool written = file >= 0;
  char buffer[65536];
  ssize_t got;
  long total = 0;
  while ((got = httpRead2(http, buffer, sizeof buffer)) > 0) {
    written = written && write(file, buffer, static_cast<size_t>(got)) == got;
    total += got;
  }
  if (file >= 0 && close(file) != 0) written = false;
  // A stall or a hang-up ends the reads as the end of the body does, but leaves the body unread.
  const bool complete = got == 0 && !connectionStalled && httpError(http) == 0 &&
                        httpGetState(http) != HTTP_STATE_POST_RECV;
  if (!written)
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to write the job file \"%s\": %s", filename,
                strerror(errno));
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Received %ld bytes of raster data.", total);
  if (!complete || !written) MarkCutOff(job);
  _papplJobSubmitFile(job, filename);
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
