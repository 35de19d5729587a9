// The receipt job's steps.
#include "receipt_job.h"

#include "printer_commands.h"
#include "raster_encoder.h"

namespace {

// Writes the printer commands that go around a receipt's content. The functions keep no state of
// their own, so the caller holds the order: BeginReceipt, the content with a Between call between
// two parts, then EndReceipt.
constexpr double kPageGapMm = 3;

void OpenDrawer(const PrinterSink& sink, const ReceiptSettings& settings) {
  WriteDrawerPulse(sink, settings.drawerPin == 5 ? 1 : 0);
  sink.flush(sink.context);
}

}  // namespace

void BeginReceipt(const PrinterSink& sink, const ReceiptSettings& settings) {
  // ESC @ resets the printer's modes, so it has to come before the density and the code table.
  WriteCommand(sink, kInitialize);
  if (settings.density >= 0 && TakesOwnCommands(settings.model)) WriteDensity(sink, static_cast<unsigned char>(settings.density));
  if (settings.codePage != nullptr) WriteCodeTable(sink, settings.codePage->table);
  sink.flush(sink.context);
  if (settings.drawerBefore) OpenDrawer(sink, settings);
}

void BetweenCopies(const PrinterSink& sink, const ReceiptSettings& settings) {
  if (settings.cut != Cut::None) WriteCommand(sink, kPartialCut);
}

void BetweenPages(const PrinterSink& sink, const ReceiptSettings& settings) {
  // Cut::AfterJob gets the gap here, though BetweenCopies cuts for it.
  if (settings.cut == Cut::AfterEveryPage)
    WriteCommand(sink, kPartialCut);
  else
    WriteFeed(sink, DotsForMm(settings.model ? *settings.model : kDefaultPrinterModel, kPageGapMm));
}

void EndReceipt(const PrinterSink& sink, const ReceiptSettings& settings, bool canceled,
                bool failed) {
  if (settings.drawerAfter && !canceled && !failed) OpenDrawer(sink, settings);
  // A cancelled or failed job is cut too, which parts whatever it printed from the next receipt.
  if (settings.cut != Cut::None) WriteCommand(sink, kPartialCut);
  sink.flush(sink.context);
}
