// Runs a filter's content phase in process on the fuzzer's bytes as its job file, with the printer
// stream and the message channel captured.
#pragma once

#include <cups/file.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "receipt_job.h"

struct Captured {
  std::string printer, messages;
};

// The command filter reads the back channel: give it one that answers at once. Called before
// libFuzzer opens anything, so whatever the launcher left on descriptor 3 is not ours to keep.
inline void ProvideBackChannel() {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0 || (null != 3 && dup2(null, 3) != 3)) abort();
  if (null != 3) close(null);
}

inline bool LooksGzipped(const uint8_t* data, size_t size) {
  return size >= 2 && data[0] == 0x1f && data[1] == 0x8b;  // libcups would decompress it
}

// A descriptor, at its start, onto a memory file holding the fuzzer's bytes.
inline int JobDescriptor(const uint8_t* data, size_t size) {
  static const int job = memfd_create("job", 0);
  if (ftruncate(job, 0) != 0 || pwrite(job, data, size, 0) != static_cast<ssize_t>(size)) abort();
  lseek(job, 0, SEEK_SET);
  return dup(job);
}

// Runs `phase` with the printer stream and the message channel going to memory.
template <typename Phase>
Captured Capture(Phase phase) {
  char *printer = nullptr, *messages = nullptr;
  size_t printerSize = 0, messagesSize = 0;
  FILE* const realOut = stdout;
  FILE* const realErr = stderr;
  stdout = open_memstream(&printer, &printerSize);
  stderr = open_memstream(&messages, &messagesSize);
  phase();
  fclose(stdout);
  fclose(stderr);
  stdout = realOut;
  stderr = realErr;
  Captured captured{std::string(printer, printerSize), std::string(messages, messagesSize)};
  free(printer);
  free(messages);
  return captured;
}

inline Captured RunContentPhase(void (*startPage)(cups_file_t*, const ReceiptSettings&),
                                const uint8_t* data, size_t size,
                                const ReceiptSettings& settings = {}) {
  cups_file_t* file = cupsFileOpenFd(JobDescriptor(data, size), "r");
  if (file == nullptr) abort();
  const Captured captured = Capture([&] { startPage(file, settings); });
  cupsFileClose(file);
  return captured;
}

[[noreturn]] inline void Mismatch(const char* what, const std::string& got,
                                  const std::string& want) {
  fprintf(stderr, "%s differ: got %zu bytes, the oracle wants %zu\n", what, got.size(),
          want.size());
  abort();
}
