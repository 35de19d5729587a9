// bannertovorn: the CUPS filter for CUPS's test page and banner pages. They are drawn for a sheet
// of paper and would fill a whole page of the roll; the queue prints a receipt of its own instead:
// its test receipt for the test page, the job's number, user and title for a banner.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "darkness.h"
#include "job_run.h"
#include "printer_stream.h"
#include "raster_encoder.h"
#include "receipt_options.h"
#include "test_receipt.h"

namespace {

char** jobArguments;

// CUPS's test page names a test-page template; job sheets name others.
bool IsTestPage(cups_file_t* file) {
  char line[256];
  while (cupsFileGets(file, line, sizeof line) != nullptr)
    if (strncmp(line, "Template ", 9) == 0) return strstr(line, "testpage") != nullptr;
  return false;
}

// A client names the user and the title: no control byte of theirs may reach the printer.
void WriteLine(const char* text, int width) {
  for (int i = 0; i < width && text[i] != '\0'; i++) {
    const unsigned char c = text[i];
    putchar(c < 0x20 || c == 0x7F ? '?' : c);
  }
  putchar('\n');
}

void WriteJobBanner(const PrinterModel& model) {
  const int width = CharactersPerLine(model);
  fputs("Job ", stdout);
  for (int arg = 1; arg <= 3; arg++) WriteLine(jobArguments[arg], width);
}

void PrintBanner(cups_file_t* file, const ReceiptSettings& settings) {
  const PrinterModel* model = settings.model != nullptr ? settings.model : &kDefaultPrinterModel;
  if (!IsTestPage(file)) {
    WriteJobBanner(*model);
    return;
  }
  static RasterEncoder encoder;  // its band buffer: 18 KiB
  StartRasterJob(encoder, kPrinterStream, settings.shortBands, false);
  WriteTestReceipt(encoder,
                   {model, getenv("PRINTER"), DarknessWord(settings.density), settings.density});
}

}  // namespace

int main(int argc, char* argv[]) {
  jobArguments = argv;
  return RunJob({.name = "bannertovorn",
                 .StartPage = PrintBanner,
                 .completedMessage = "INFO: Printing Completed!\n",
                 .printsReceipt = true,
                 .opensDrawer = false},
                argc, argv);
}
