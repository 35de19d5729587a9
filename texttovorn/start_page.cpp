// The text filter's content phase: the job's bytes to the printer, unchanged, or with UTF-8
// characters in the printer's code table when the options name one (the table then chosen again
// after every reset in the job).
#include "start_page.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "prologue_epilogue.h"
#include "job_stream.h"
#include "printer_stream.h"

namespace {

constexpr size_t kBlockBytes = 4096;

// Its buffers: 8 KiB. At namespace scope: a function's static would need libstdc++'s guard, and
// loading libstdc++ costs each job more than the copy itself.
JobStream stream;

bool IsGzip(const unsigned char* start, ssize_t length) {
  return length >= 2 && start[0] == 0x1f && start[1] == 0x8b;
}

// Where the job's bytes go: the printer stream as they are, or the job's stream.
using TakeBytes = void (*)(const unsigned char* bytes, size_t length);

// Byte by byte through libcups: a pipe or FIFO, or a gzip-compressed job.
void ReadEachByte(cups_file_t* file, TakeBytes take) {
  int c;
  while (!Canceled && (c = cupsFileGetChar(file)) != -1) {
    const unsigned char byte = static_cast<unsigned char>(c);
    take(&byte, 1);
  }
}

// A job file of plain bytes is read in blocks straight from it, each read after the cancel test
// (libcups's own read would go on reading until a whole block is in, past a cancel); anything else
// goes through libcups, which decompresses gzip. The reading starts where libcups stands: nothing
// of it has been read there.
void ReadJob(cups_file_t* file, TakeBytes take) {
  static unsigned char block[kBlockBytes];
  const int fd = cupsFileNumber(file);
  off_t at = cupsFileTell(file);
  ssize_t got = Canceled ? 0 : pread(fd, block, sizeof block, at);
  if (got < 0 || IsGzip(block, got)) {
    ReadEachByte(file, take);
    return;
  }
  while (got > 0) {
    take(block, static_cast<size_t>(got));
    at += got;
    if (Canceled) break;
    while ((got = pread(fd, block, sizeof block, at)) < 0 && errno == EINTR && !Canceled) {
    }
  }
}

void SendAsSent(const unsigned char* bytes, size_t length) {
  if (length == 1)
    putchar_unlocked(bytes[0]);
  else
    fwrite_unlocked(bytes, 1, length, stdout);
}

// Text in the code table; the job's commands and their data pass as they are, and the table is
// chosen again after each reset in the job.
void SendConverted(const unsigned char* bytes, size_t length) { PassJobBytes(stream, bytes, length); }

}  // namespace

void StartPage(cups_file_t* file, const ReceiptSettings& settings) {
  const CodePage* page = settings.codePage;
  if (page != nullptr && !StartJobStream(stream, {.codePage = page}, kPrinterStream)) {
    fprintf(stderr, "ERROR: No conversion to code page %s, text sent as it is!\n", page->word);
    page = nullptr;
  }
  if (page == nullptr) {
    ReadJob(file, SendAsSent);
  } else {
    ReadJob(file, SendConverted);
    FinishJobCopy(stream);
    EndJobStream(stream);
  }
  fflush(stdout);
}
