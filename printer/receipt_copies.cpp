// The copies loop that the front ends share.
#include "receipt_copies.h"

void PrintReceiptCopies(const PrinterSink& sink, const ReceiptSettings& settings,
                        const ReceiptContent& content) {
  for (long part = 1;; part++) {
    if (!content.print(content.context, part)) return;
    if (!content.copiesArePages && part >= settings.copies) return;
    // Pages of a job of one copy are a receipt's pages: the gap, or the cut after every page.
    if (content.copiesArePages && (settings.copies <= 1 || settings.cut == Cut::None))
      BetweenPages(sink, settings);
    else
      BetweenCopies(sink, settings);
  }
}
