// The Status page of each printer, from what the printer last said.
#include "status_page.h"

#include "status_watch.h"

namespace {

const char* DrawerWords(const PrinterStatus& status) {
  if ((status.known & kDrawerOpen) == 0) return "not known yet";
  return (status.holds & kDrawerOpen) ? "open" : "shut";
}

const char* PaperWords(PaperState paper) {
  switch (paper) {
    case PaperState::Present:
      return "loaded";
    case PaperState::NearEnd:
      return "near its end";
    case PaperState::Out:
      return "out";
    default:
      return "not known yet";
  }
}

bool StatusPage(pappl_client_t* client, void* data) {
  auto* printer = static_cast<pappl_printer_t*>(data);
  const PrinterStatus status = LatestStatus(printer);
  papplClientHTMLPrinterHeader(client, printer, "Status", 0, nullptr, nullptr);
  papplClientHTMLPuts(client, "<div class=\"row\"><div class=\"col-12\">\n<table class=\"list\">\n");
  bool any = false;
  for (size_t i = 0; i < kStatusReasonCount; i++) {
    if (!ReasonShows(status, i)) continue;
    any = true;
    papplClientHTMLPrintf(client, "<tr><th>%s</th><td><code>%s</code>%s</td></tr>\n",
                          kStatusReasons[i].message, kStatusReasons[i].keyword,
                          kStatusReasons[i].waitsFor != nullptr ? ": jobs wait" : "");
  }
  if (!any)
    papplClientHTMLPrintf(client, "<tr><th>%s</th><td></td></tr>\n",
                          status.known != 0 ? "The printer reports nothing wrong"
                                            : "The printer has not answered yet");
  papplClientHTMLPrintf(client, "<tr><th>Cash drawer</th><td>%s</td></tr>\n", DrawerWords(status));
  papplClientHTMLPrintf(client, "<tr><th>Paper</th><td>%s</td></tr>\n", PaperWords(PaperOf(status)));
  papplClientHTMLPuts(client, "</table>\n</div></div>\n");
  papplClientHTMLPrinterFooter(client);
  return true;
}

}  // namespace

void AddStatusPage(pappl_printer_t* printer) {
  char path[256];
  papplPrinterGetPath(printer, "status", path, sizeof path);
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html", StatusPage,
                                 printer);
  papplPrinterAddLink(
      printer, "Status", path,
      static_cast<pappl_loptions_t>(PAPPL_LOPTIONS_NAVIGATION | PAPPL_LOPTIONS_STATUS));
}
