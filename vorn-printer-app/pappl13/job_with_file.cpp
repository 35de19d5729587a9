// A job made with its own attributes from a file, through PAPPL's exported job steps.
#include "job_with_file.h"

#include <unistd.h>

#include <cstdio>

#include "client_stalls.h"
#include "whole_state.h"

extern "C" void _papplJobSubmitFile(pappl_job_t* job, const char* filename);

pappl_job_t* SubmitJobWithFile(pappl_printer_t* printer, const char* username, const char* format,
                               const char* name, ipp_t* attributes, const char* filename,
                               const char* tooLong) {
  pappl_job_t* job = _papplJobCreate(printer, 0, username, format, name, attributes);
  char spooled[1024];
  const int fd = job == nullptr ? -1
                                : papplJobOpenFile(job, spooled, sizeof spooled, nullptr, "prn", "w");
  if (fd < 0) {
    unlink(filename);
    if (job != nullptr) papplJobCancel(job);
    return nullptr;
  }
  close(fd);
  if (rename(filename, spooled) != 0) {
    unlink(filename);
    papplJobCancel(job);
    return nullptr;
  }
  if (tooLong != nullptr) {
    truncate(spooled, 0);  // nothing of it prints, after a restart either
    MarkDocumentCutOff(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, tooLong);
  }
  _papplJobSubmitFile(job, spooled);
  SaveStateDurably(papplPrinterGetSystem(printer));  // as every acknowledged job is
  return job;
}
