// PAPPL 1.3.1's `delete -d NAME` looks the printer up by its printer-id, which PAPPL reports as 0
// for every printer, and so fails.
// Seen: `delete -d spare` answered that there is no such printer (app_service_test,
// DeletesAPrinterByName).
// Fixed in: 1.4.3 ("printer-id" value for new printers, #301).
//
// The app deletes through the printer's own Delete Printer form, which knows the printer by its page.
#include "subcommands.h"

#include <cstdio>
#include <cstring>

#include "server_connection.h"

int DeletePrinter(const char* program, const std::vector<std::string>& words) {
  const char* name = FlagValue(words, "-d");
  if (name == nullptr) {
    fprintf(stderr, "%s: Missing '-d PRINTER'.\n", program);
    return 1;
  }
  http_t* http = ConnectToServer(program);
  if (http == nullptr) return 1;
  char resource[1024];
  ippDelete(PrinterAttributes(http, name, {"printer-state"}, resource));
  const bool found = cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE;
  const std::string page = std::string(resource + strlen("/ipp/print")) + "/delete";
  std::string form, done;
  const char kSession[] = "name=\"session\" value=\"";
  const size_t at = found && Exchange(http, false, page.c_str(), "", form) == HTTP_STATUS_OK
                        ? form.find(kSession)
                        : std::string::npos;
  const bool deleted = at != std::string::npos &&
                       Exchange(http, true, page.c_str(),
                                "session=" + form.substr(at + strlen(kSession),
                                                         form.find('"', at + strlen(kSession)) -
                                                             at - strlen(kSession)),
                                done) == HTTP_STATUS_FOUND;
  httpClose(http);
  if (!deleted)
    fprintf(stderr, "%s: Unable to delete printer '%s'%s.\n", program, name,
            !found                                               ? ": no such printer"
            : done.find("currently active") != std::string::npos ? ": it is printing"
                                                                 : "");
  return deleted ? 0 : 1;
}
