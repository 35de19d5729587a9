// Recordings live from a job's first device write to its completion event, on the job's thread;
// the kept pictures are PNG files' bytes in memory, newest first, never on disk.
#include "kept_receipts.h"

#include <cups/http.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "job_settings.h"
#include "receipt_render.h"

namespace {

struct Recording {
  PrinterSink device;
  std::unique_ptr<ReceiptRender> render;
  int jobId;
  size_t keep;
};

struct KeptReceipt {
  int jobId;
  time_t finished;
  std::string png;
};

std::mutex lock;
int keptReceipts = 0;
std::map<pappl_job_t*, std::unique_ptr<Recording>> recordings;
std::map<pappl_printer_t*, std::deque<KeptReceipt>> kept;

size_t KeepFor(pappl_printer_t* printer) {
  const char* uri = papplPrinterGetDeviceURI(printer);
  const bool preview = uri != nullptr && strncmp(uri, "preview:", 8) == 0;
  const std::lock_guard<std::mutex> hold(lock);
  return static_cast<size_t>(preview ? std::max(keptReceipts, kPreviewReceipts) : keptReceipts);
}

std::string Png(const ReceiptPicture& picture) {
  std::string png;
  WriteReceiptPng(
      picture,
      [](void* out, const uint8_t* bytes, size_t length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(bytes), length);
      },
      &png);
  return png;
}

void ShowReceipt(pappl_client_t* client, const KeptReceipt& receipt) {
  std::string base64(receipt.png.size() * 4 / 3 + 8, '\0');
  httpEncode64_2(base64.data(), static_cast<int>(base64.size()), receipt.png.data(),
                 static_cast<int>(receipt.png.size()));
  char when[64];
  tm local{};
  localtime_r(&receipt.finished, &local);
  strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  papplClientHTMLPrintf(client,
                        "<h2 class=\"title\">Job %d, %s</h2>\n<p><img src=\"data:image/png;base64,",
                        receipt.jobId, when);
  papplClientHTMLPuts(client, base64.c_str());
  papplClientHTMLPrintf(client, "\" alt=\"Receipt of job %d\"></p>\n", receipt.jobId);
}

bool ReceiptsPage(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  if (!papplClientHTMLAuthorize(client)) return true;
  std::deque<KeptReceipt> receipts;
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = kept.find(printer);
    if (found != kept.end()) receipts = found->second;
  }
  papplClientHTMLPrinterHeader(client, printer, "Receipts", 0, nullptr, nullptr);
  papplClientHTMLPuts(client, "<div class=\"row\"><div class=\"col-12\">\n");
  if (receipts.empty())
    papplClientHTMLPrintf(client,
                          "<p>No receipts are kept%s. The server keeps the last N of each printer "
                          "with <code>-o keep-receipts=N</code>.</p>\n",
                          KeepFor(printer) > 0 ? " yet" : "");
  for (const KeptReceipt& receipt : receipts) ShowReceipt(client, receipt);
  papplClientHTMLPuts(client, "</div></div>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

}  // namespace

void SetKeptReceipts(int count) {
  const std::lock_guard<std::mutex> hold(lock);
  keptReceipts = std::clamp(count, 0, kMaxKeptReceipts);
}

PrinterSink RecordedSink(pappl_job_t* job, const PrinterModel& model, const PrinterSink& device) {
  const size_t keep = KeepFor(papplJobGetPrinter(job));
  if (keep == 0) return device;
  const std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<Recording>& recording = recordings[job];
  if (recording == nullptr) {
    recording = std::make_unique<Recording>();
    recording->render = std::make_unique<ReceiptRender>();
    StartReceiptRender(*recording->render, model);
    recording->jobId = papplJobGetID(job);
  }
  recording->device = device;
  recording->keep = keep;
  return {[](void* context, const unsigned char* bytes, size_t length) {
            auto* to = static_cast<Recording*>(context);
            to->device.write(to->device.context, bytes, length);
            RenderEscPos(*to->render, bytes, length);
          },
          [](void* context) {
            const PrinterSink& to = static_cast<Recording*>(context)->device;
            to.flush(to.context);
          },
          recording.get()};
}

// PAPPL calls it with the job and its printer locked: nothing here asks PAPPL for anything.
void KeepReceiptOnCompletion(pappl_printer_t* printer, pappl_job_t* job, pappl_event_t event) {
  if (event & PAPPL_EVENT_PRINTER_DELETED) {
    const std::lock_guard<std::mutex> hold(lock);
    kept.erase(printer);
    return;
  }
  if (!(event & PAPPL_EVENT_JOB_COMPLETED) || job == nullptr) return;
  std::unique_ptr<Recording> recording;
  {
    const std::lock_guard<std::mutex> hold(lock);
    const auto found = recordings.find(job);
    if (found == recordings.end()) return;
    recording = std::move(found->second);
    recordings.erase(found);
  }
  FinishReceiptRender(*recording->render);
  KeptReceipt receipt{recording->jobId, time(nullptr), Png(recording->render->picture)};
  const std::lock_guard<std::mutex> hold(lock);
  std::deque<KeptReceipt>& list = kept[printer];
  list.push_front(std::move(receipt));
  while (list.size() > recording->keep) list.pop_back();
}

void AddReceiptsPage(pappl_printer_t* printer) {
  char path[256];
  papplPrinterGetPath(printer, "receipts", path, sizeof path);
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html", ReceiptsPage,
                                 printer);
  papplPrinterAddLink(
      printer, "Receipts", path,
      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_JOB));
}
