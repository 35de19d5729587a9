// The guard on the printer's home page: PAPPL's own page behind PAPPL's own authorisation.
#include "printer_home.h"

// PAPPL 1.3's printer home page, which the guard wraps: exported by libpappl, not declared.
extern "C" void _papplPrinterWebHome(pappl_client_t* client, pappl_printer_t* printer);

namespace {

bool PrinterHome(pappl_client_t* client, void* printer) {
  if (papplClientHTMLAuthorize(client))
    _papplPrinterWebHome(client, static_cast<pappl_printer_t*>(printer));
  return true;
}

}  // namespace

void GuardPrinterHome(pappl_printer_t* printer, void*) {
  char path[256];
  papplPrinterGetPath(printer, "", path, sizeof path);
  papplSystemAddResourceCallback(papplPrinterGetSystem(printer), path, "text/html", PrinterHome,
                                 printer);
}
