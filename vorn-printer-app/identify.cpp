// The identification receipt: one line of the message, printable ASCII only, then a cut.
#include "identify.h"

#include <ctime>
#include <memory>
#include <mutex>

#include "app_job.h"
#include "printer_commands.h"

namespace {

// PAPPL 1.3.1 asks no one's rights for Identify-Printer (printer-ipp.c): whoever asks, a printer
// prints and cuts at most once in kIdentifySeconds.
bool MayIdentifyNow(pappl_printer_t* printer) {
  static std::mutex identified;
  static struct {
    pappl_printer_t* printer;
    time_t at;
  } last[32] = {};
  const time_t now = time(nullptr);
  const std::lock_guard<std::mutex> hold(identified);
  auto* slot = &last[0];
  for (auto& entry : last) {
    if (entry.printer == printer) {
      slot = &entry;
      break;
    }
    if (entry.at < slot->at) slot = &entry;  // the oldest makes room
  }
  if (slot->printer == printer && now - slot->at < kIdentifySeconds) return false;
  *slot = {printer, now};
  return true;
}

}  // namespace

void PrintIdentification(pappl_printer_t* printer, pappl_identify_actions_t, const char* message) {
  if (!MayIdentifyNow(printer)) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_WARN,
                    "Not identified: the printer printed its identification less than %d seconds "
                    "ago.",
                    kIdentifySeconds);
    return;
  }
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (device == nullptr) return;  // printing a job: that identifies it well enough
  const auto app = std::make_unique<AppJob>(printer);
  app->Open(device);
  const PrinterSink& sink = app->Sink();
  WriteCommand(sink, kInitialize);
  const char* text = message != nullptr && *message != '\0' ? message : "Identify";
  // One line of the head's font A characters (12 dots wide), printable ASCII only: the message
  // is anyone's, and it neither runs on nor carries a command.
  const size_t columns = static_cast<size_t>(app->Settings().model->headDots / 12);
  unsigned char line[kMaxHeadBytes * 8 / 12 + 1];
  size_t length = 0;
  for (const char* c = text; *c != '\0' && length < columns && length + 1 < sizeof line; c++)
    if (*c >= 0x20 && *c < 0x7F) line[length++] = static_cast<unsigned char>(*c);
  line[length++] = '\n';
  WriteCommand(sink, line, length);
  WriteCommand(sink, kPartialCut);
  sink.flush(sink.context);
  papplPrinterCloseDevice(printer);
}
