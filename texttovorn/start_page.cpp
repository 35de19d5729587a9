// The text filter's content phase: the job's bytes to the printer, unchanged, or with UTF-8
// characters in the printer's code table when the options name one (the table then chosen again
// after every reset in the job).
#include "start_page.h"

#include <cstdio>

#include "frame.h"
#include "job_stream.h"
#include "printer_stream.h"

namespace {

void CopyAsSent(cups_file_t* file) {
  int c;
  while (!Canceled && (c = cupsFileGetChar(file)) != -1) putchar_unlocked(c);
}

// Text in the code table; the job's commands and their data pass as they are, and the table is
// chosen again after each reset in the job.
void CopyConverted(cups_file_t* file, JobStream& stream) {
  static unsigned char block[65536];
  ssize_t got;
  while (!Canceled && (got = cupsFileRead(file, reinterpret_cast<char*>(block), sizeof block)) > 0)
    PassJobBytes(stream, block, static_cast<size_t>(got));
  FinishJobCopy(stream);
}

}  // namespace

void StartPage(cups_file_t* file, const ReceiptSettings& settings) {
  const CodePage* page = settings.codePage;
  static JobStream stream;  // its buffers: 8 KiB
  if (page != nullptr && !StartJobStream(stream, {.codePage = page}, kPrinterStream)) {
    fprintf(stderr, "ERROR: No conversion to code page %s, text sent as it is!\n", page->word);
    page = nullptr;
  }
  if (page == nullptr) {
    CopyAsSent(file);
  } else {
    CopyConverted(file, stream);
    EndJobStream(stream);
  }
  fflush(stdout);
}
