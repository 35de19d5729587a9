// Every document spooled by the app, synced and saved with its job before the answer.
#include "document_copy.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "client_stalls.h"
#include "whole_state.h"

extern "C" {
// PAPPL 1.3's copy of a job's attributes into the client's answer, exported, not declared; the
// caller holds the job's lock.
void _papplJobCopyAttributesNoLock(pappl_job_t* job, pappl_client_t* client, cups_array_t* ra);
// PAPPL 1.3's queueing of a job with its file.
void _papplJobSubmitFile(pappl_job_t* job, const char* filename);
}

namespace {

// PAPPL 1.3.1's job object begins with its reader/writer lock (job-private.h).
pthread_rwlock_t* JobLock(pappl_job_t* job) { return reinterpret_cast<pthread_rwlock_t*>(job); }

int CompareNames(void* a, void* b, void*) {
  return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// The answer to a Print-Job or Send-Document whose job is queued, as PAPPL gives it.
void AnswerQueued(pappl_client_t* client, pappl_job_t* job) {
  papplClientRespondIPP(client, IPP_STATUS_OK, nullptr);
  cups_array_t* wanted = cupsArrayNew(CompareNames, nullptr);
  for (const char* name : {"job-id", "job-state", "job-state-message", "job-state-reasons", "job-uri"})
    cupsArrayAdd(wanted, const_cast<char*>(name));
  pthread_rwlock_rdlock(JobLock(job));
  _papplJobCopyAttributesNoLock(job, client, wanted);
  pthread_rwlock_unlock(JobLock(job));
  cupsArrayDelete(wanted);
}

// A job refused before it was acknowledged: cancelled, its message saying why.
void Refuse(pappl_client_t* client, pappl_job_t* job, ipp_status_t status, const char* message) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplClientRespondIPP(client, status, "%s", message);
  papplJobSetMessage(job, "%s", message);
  papplJobCancel(job);
}

bool OutOfRoom(int error) { return error == ENOSPC || error == EDQUOT; }

void (*roomFor)(pappl_system_t* system, DocumentRoom& room) = nullptr;

}  // namespace

void SetDocumentRoom(void (*room)(pappl_system_t* system, DocumentRoom& room)) { roomFor = room; }

extern "C" void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job) {
  http_t* http = papplClientGetHTTP(client);
  char filename[1024] = "";
  const int file = papplJobOpenFile(job, filename, sizeof filename, nullptr, nullptr, "w");
  int error = file < 0 ? errno : 0;
  char buffer[65536];
  ssize_t got;
  long total = 0;
  // Counted as it arrives expanded; past the room, read on unwritten (a bounded while) so that
  // the client is there for the answer.
  DocumentRoom room{UINT64_MAX, IPP_STATUS_OK, ""};
  if (roomFor != nullptr) roomFor(papplClientGetSystem(client), room);
  // Read to the end whatever the writes do, so that the client is there for the answer.
  while ((got = httpRead2(http, buffer, sizeof buffer)) > 0) {
    total += got;
    if (static_cast<uint64_t>(total) > room.bytes + (uint64_t(16) << 20)) break;
    if (static_cast<uint64_t>(total) > room.bytes) continue;
    if (error == 0 && write(file, buffer, static_cast<size_t>(got)) != got)
      error = errno != 0 ? errno : ENOSPC;
  }
  if (static_cast<uint64_t>(total) > room.bytes) {
    if (file >= 0) close(file), unlink(filename);
    Refuse(client, job, room.status, room.message);
    return;
  }
  if (file >= 0 && error == 0 && fsync(file) != 0) error = errno;
  if (file >= 0 && close(file) != 0 && error == 0) error = errno;
  // A stall or a hang-up ends the reads as the end of the body does, but leaves the body unread.
  const bool whole = got == 0 && !ConnectionStalled() && httpError(http) == 0 &&
                     httpGetState(http) != HTTP_STATE_POST_RECV;
  if (error != 0) {
    if (file >= 0) unlink(filename);
    char message[512];
    snprintf(message, sizeof message, "%s: %s.",
             OutOfRoom(error) ? "Not enough room for the document; try again once the queue has "
                                "printed"
                              : "Unable to write print file",
             strerror(error));
    Refuse(client, job, OutOfRoom(error) ? IPP_STATUS_ERROR_TEMPORARY : IPP_STATUS_ERROR_INTERNAL,
           message);
    return;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Received %ld bytes of document data.", total);
  if (!whole) MarkDocumentCutOff(job);
  _papplJobSubmitFile(job, filename);
  // Acknowledged only once a kill would find it; one already printing finishes in any case.
  if (!SaveStateDurably(papplPrinterGetSystem(papplJobGetPrinter(job))) &&
      papplJobGetState(job) < IPP_JSTATE_PROCESSING) {
    Refuse(client, job, IPP_STATUS_ERROR_TEMPORARY,
           "Unable to save the job (the disk may be full); try again once the queue has printed.");
    return;
  }
  AnswerQueued(client, job);
}
