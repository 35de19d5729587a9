// PAPPL 1.3.1's `options` subcommand leaves out the driver's vendor attributes: the receipt's cut,
// drawer, code page, bands and blank paper.
// Seen: app_service_test, StatusAndOptionsSayWhatTheyShould.
// Fixed in: 1.4.0 ("options" lists vendor options and values, #255).
//
// The app lists them after PAPPL's own, in PAPPL's form.
#include "subcommands.h"

#include <cstdio>
#include <cstring>

#include "server_connection.h"

int ShowVendorOptions(const char* program, const std::vector<std::string>& words,
                      const std::vector<const char*>& attributes) {
  http_t* http = ConnectToServer(program);
  char printer[256];
  if (http == nullptr || !PrinterName(words, http, printer)) return 1;
  std::vector<std::string> names;
  for (const char* name : attributes) {
    names.push_back(std::string(name) + "-supported");
    names.push_back(std::string(name) + "-default");
  }
  std::vector<const char*> requested;
  for (const std::string& name : names) requested.push_back(name.c_str());
  char resource[1024];
  ipp_t* response = PrinterAttributes(http, printer, requested, resource);
  httpClose(http);
  for (const char* name : attributes) {
    ipp_attribute_t* supported =
        ippFindAttribute(response, (std::string(name) + "-supported").c_str(), IPP_TAG_KEYWORD);
    const char* fallback = ippGetString(
        ippFindAttribute(response, (std::string(name) + "-default").c_str(), IPP_TAG_KEYWORD), 0,
        nullptr);
    for (int i = 0; i < ippGetCount(supported); i++) {
      const char* value = ippGetString(supported, i, nullptr);
      printf("  -o %s=%s%s\n", name, value,
             fallback && strcmp(value, fallback) == 0 ? " (default)" : "");
    }
  }
  ippDelete(response);
  return 0;
}

