// PAPPL 1.3.1's `add` sends the driver's vendor options (-o NAME=VALUE) nowhere: its Create-Printer
// adds only the attributes it knows (mainloop-support.c, _papplMainloopAddOptions is given no
// supported attributes there, and so skips the vendor ones), and the printer keeps its defaults.
// Seen: `add -o raw-port=9100` made a printer without its raw port (app_lan_test,
// RawPortIsSetOnAddAndModifyAndKeptOverARestart).
// Fixed in: not known; 1.3.1 is the version read.
//
// Once the printer is made, the app sets those options with Set-Printer-Attributes, typed as the
// printer's NAME-supported says, as `modify` does.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "server_connection.h"
#include "subcommands.h"

namespace {

// The -o options of the command line.
int CommandLineOptions(const std::vector<std::string>& words, cups_option_t** options) {
  int count = 0;
  for (size_t i = 1; i + 1 < words.size(); i++)
    if (words[i] == "-o") count = cupsParseOptions(words[++i].c_str(), count, options);
  return count;
}

void AddDefault(ipp_t* request, ipp_t* supported, const char* name, const char* value) {
  const std::string defaultName = std::string(name) + "-default";
  const ipp_tag_t tag = ippGetValueTag(
      ippFindAttribute(supported, (std::string(name) + "-supported").c_str(), IPP_TAG_ZERO));
  if (tag == IPP_TAG_RANGE || tag == IPP_TAG_INTEGER)
    ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_INTEGER, defaultName.c_str(), atoi(value));
  else
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, defaultName.c_str(), nullptr, value);
}

}  // namespace

int SetAddedPrinterOptions(const char* program, const std::vector<std::string>& words,
                           const std::vector<const char*>& attributes) {
  cups_option_t* options = nullptr;
  const int count = CommandLineOptions(words, &options);
  std::vector<std::pair<const char*, const char*>> given;
  for (const char* name : attributes) {
    const char* value = cupsGetOption(name, count, options);
    if (value == nullptr) value = cupsGetOption((std::string(name) + "-default").c_str(), count, options);
    if (value != nullptr) given.emplace_back(name, value);
  }
  const char* printer = FlagValue(words, "-d");
  http_t* http = given.empty() || printer == nullptr ? nullptr : ConnectToServer(program);
  if (http == nullptr) {
    cupsFreeOptions(count, options);
    return given.empty() ? 0 : 1;
  }
  std::vector<std::string> names;
  for (const auto& [name, value] : given) names.push_back(std::string(name) + "-supported");
  std::vector<const char*> asked;
  for (const std::string& name : names) asked.push_back(name.c_str());
  char resource[1024];
  ipp_t* supported = PrinterAttributes(http, printer, asked, resource);
  ipp_t* request = ippNewRequest(IPP_OP_SET_PRINTER_ATTRIBUTES);
  char uri[1024];
  httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, resource);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  for (const auto& [name, value] : given) AddDefault(request, supported, name, value);
  ippDelete(cupsDoRequest(http, request, resource));
  ippDelete(supported);
  httpClose(http);
  cupsFreeOptions(count, options);
  if (cupsLastError() < IPP_STATUS_REDIRECTION_OTHER_SITE) return 0;
  fprintf(stderr, "%s: Unable to set the printer's options: %s\n", program, cupsLastErrorString());
  return 1;
}
