// The job prologue and epilogue on the printer stream, and the SIGTERM handler.
#include "prologue_epilogue.h"
#include "status_report.h"
#include "printer_stream.h"

volatile sig_atomic_t Canceled = 0;

void CancelJob(int) { Canceled = 1; }

bool Setup(const ReceiptSettings& settings) {
  signal(SIGPIPE, SIG_IGN);  // a vanished backend fails writes instead of killing the job
  Canceled = 0;
  signal(SIGTERM, CancelJob);
  if (settings.waitsForPaper && !AwaitPrinterForReceipt()) {
    fputs("INFO: Printing Canceled!\n", stderr);
    return false;
  }
  BeginReceipt(kPrinterStream, settings);
  return true;
}

void EndPage(const ReceiptSettings& settings, const char* completedMessage) {
  EndReceipt(kPrinterStream, settings, Canceled, false);
  if (Canceled)
    fputs("INFO: Printing Canceled!\n", stderr);
  else if (completedMessage != nullptr)
    fputs(completedMessage, stderr);
}
