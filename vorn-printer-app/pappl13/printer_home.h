// PAPPL 1.3.1's printer home page acts on its forms (test page, pause, identify) and lists every
// job without asking who is there, unlike its other printer pages.
// Seen: in printer-webif.c (_papplPrinterWebHome calls no papplClientHTMLAuthorize).
// Fixed in: no release up to 1.4.11.
//
// The app puts its own page at the home page's path, an administrator's page like the others, and
// hands it to PAPPL's once the client may see it.
#pragma once

#include <pappl/pappl.h>

// PAPPL's create callback: called before PAPPL registers the printer's pages, which then keeps the
// first of each path.
void GuardPrinterHome(pappl_printer_t* printer, void* data);
