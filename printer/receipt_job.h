// The receipt job's rules, one copy for both front ends: what a job is asked to do (the settings)
// and the printer bytes of its steps around the content, written to a sink.
#pragma once

#include "code_pages.h"
#include "printer_models.h"
#include "printer_sink.h"

enum class Cut { None, AfterJob, AfterEveryPage };

struct ReceiptSettings {
  int density = -1;                    // DC2 # n, 0 to kMaxDensity; -1 leaves the printer's own
  const CodePage* codePage = nullptr;  // ESC t n, and UTF-8 text converted to it; nullptr: as sent
  Cut cut = Cut::AfterJob;
  bool drawerBefore = false, drawerAfter = false;  // the cash drawer's pulse
  int drawerPin = 2;                                // 2 or 5
  long copies = 1;
  bool shortBands = false;      // 24-row bands, for printers with small buffers
  bool keepBlankPaper = false;  // feed the blank paper at a page's top and end too
  // nullptr: a queue set up before the models, at 203 dpi, its head chosen by the page width
  const PrinterModel* model = nullptr;
  bool waitsForPaper = false;  // asks the paper sensor first, and waits while the roll is out
};

// Before the content: ESC @, the density and the code table, flushed; then the drawer when it
// opens before printing.
void BeginReceipt(const PrinterSink& sink, const ReceiptSettings& settings);
// Between two copies: the cut, when the job is cut.
void BetweenCopies(const PrinterSink& sink, const ReceiptSettings& settings);
// Between two pages: the cut when every page is cut, else a 3 mm gap at the model's resolution.
void BetweenPages(const PrinterSink& sink, const ReceiptSettings& settings);
// After the content: the drawer when it opens after printing, unless the job was cancelled or
// failed (a cancelled sale must not open the till), then the cut when the job is cut; flushed.
void EndReceipt(const PrinterSink& sink, const ReceiptSettings& settings, bool canceled,
                bool failed);
