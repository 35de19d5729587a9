// The spool's documents counted from the jobs that have not ended.
#include "document_caps.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

void AddJobFile(pappl_job_t* job, void* data) {
  struct stat info {};
  const char* file = papplJobGetFilename(job);
  if (file != nullptr && stat(file, &info) == 0) *static_cast<uint64_t*>(data) += info.st_size;
}

void AddPrintersFiles(pappl_printer_t* printer, void* data) {
  papplPrinterIterateActiveJobs(printer, AddJobFile, data, 1, 0);
}

}  // namespace

void RoomForDocument(pappl_system_t* system, DocumentRoom& room) {
  uint64_t spooled = 0;
  papplSystemIteratePrinters(system, AddPrintersFiles, &spooled);
  const uint64_t left = spooled < kMaxSpoolBytes ? kMaxSpoolBytes - spooled : 0;
  if (left < kMaxDocumentBytes) {
    room.bytes = left;
    room.status = IPP_STATUS_ERROR_BUSY;
    snprintf(room.message, sizeof room.message,
             "The spool holds its most (%llu MiB of documents); try again once the queue has "
             "printed.",
             static_cast<unsigned long long>(kMaxSpoolBytes >> 20));
    return;
  }
  room.bytes = kMaxDocumentBytes;
  room.status = IPP_STATUS_ERROR_REQUEST_ENTITY;
  snprintf(room.message, sizeof room.message,
           "The document is larger than %llu MiB, the most that a receipt printer takes.",
           static_cast<unsigned long long>(kMaxDocumentBytes >> 20));
}
