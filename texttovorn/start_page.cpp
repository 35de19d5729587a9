// The text filter's content phase: the job's bytes to the printer, unchanged, or with UTF-8
// characters in the printer's code table when the options name one.
#include "start_page.h"

#include <cstdio>

#include "code_page_text.h"
#include "frame.h"
#include "printer_stream.h"
#include "receipt_options.h"

namespace {

void CopyAsSent(cups_file_t* file) {
  int c;
  while (!Canceled && (c = cupsFileGetChar(file)) != -1) putchar_unlocked(c);
}

void CopyConverted(cups_file_t* file, CodePageText& text) {
  int c;
  while (!Canceled && (c = cupsFileGetChar(file)) != -1)
    ConvertTextByte(text, static_cast<unsigned char>(c));
  FinishCodePageText(text);
}

}  // namespace

void StartPage(cups_file_t* file, const char* options) {
  const CodePage* page = CodePageFromOptions(options);
  static CodePageText text;  // its output buffer: 4 KiB
  if (page != nullptr && !StartCodePageText(text, page, kPrinterStream)) {
    fprintf(stderr, "ERROR: No conversion to code page %s, text sent as it is!\n", page->word);
    page = nullptr;
  }
  if (page == nullptr) {
    CopyAsSent(file);
  } else {
    CopyConverted(file, text);
    EndCodePageText(text);
  }
  fflush(stdout);
}
