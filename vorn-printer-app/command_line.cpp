// The subcommands where PAPPL 1.3's own fall short: `delete -d` (it looks printers up by a
// printer-id that it reports as 0), `status` (its reasons run into the date), `options` (it leaves
// out the vendor attributes), `submit -n` (never sent) and PDF or PostScript files (accepted, then
// aborted).
#include "command_line.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "print_job.h"

extern "C" {
// PAPPL 1.3's command-line plumbing, exported by libpappl, not declared.
http_t* _papplMainloopConnect(const char* base_name, bool auto_start);
char* _papplMainloopGetDefaultPrinter(http_t* http, char* buffer, size_t bufsize);
void _papplMainloopAddPrinterURI(ipp_t* request, const char* printer_name, char* resource,
                                 size_t rsize);
}

namespace {

// The running server: these subcommands ask it, and start none.
http_t* ConnectToServer(const char* program) {
  http_t* http = _papplMainloopConnect(program, false);
  if (http == nullptr) fprintf(stderr, "%s: The server is not running.\n", program);
  return http;
}

// The value after `flag` (such as -d), or nullptr.
const char* FlagValue(const std::vector<std::string>& words, const char* flag) {
  for (size_t i = 2; i + 1 < words.size(); i++)
    if (words[i] == flag) return words[i + 1].c_str();
  return nullptr;
}

// The printer the command names, or the server's default.
bool PrinterName(const std::vector<std::string>& words, http_t* http, char (&name)[256]) {
  const char* given = FlagValue(words, "-d");
  if (given != nullptr) {
    snprintf(name, sizeof name, "%s", given);
    return true;
  }
  return _papplMainloopGetDefaultPrinter(http, name, sizeof name) != nullptr;
}

ipp_t* PrinterAttributes(http_t* http, const char* printer, const std::vector<const char*>& names,
                         char (&resource)[1024]) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  _papplMainloopAddPrinterURI(request, printer, resource, sizeof resource);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(names.size()), nullptr, names.data());
  return cupsDoRequest(http, request, resource);
}

// An HTTP request on a new connection to the server (PAPPL closes one after a page); the body read
// into `body`.
http_status_t Exchange(http_t* http, bool post, const char* path, const std::string& form,
                       std::string& body) {
  if (httpReconnect2(http, 30000, nullptr) != 0) return HTTP_STATUS_ERROR;
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_HOST, "localhost");
  if (post) {
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
    httpSetLength(http, form.size());
    if (httpPost(http, path) != 0 || httpWrite2(http, form.data(), form.size()) < 0)
      return HTTP_STATUS_ERROR;
  } else if (httpGet(http, path) != 0) {
    return HTTP_STATUS_ERROR;
  }
  http_status_t status;
  while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
  }
  char buffer[8192];
  ssize_t got;
  while ((got = httpRead2(http, buffer, sizeof buffer)) > 0) body.append(buffer, size_t(got));
  return status;
}

// The printer's own Delete Printer form, which knows the printer by its page rather than its id.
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

void PrintReasons(ipp_attribute_t* reasons) {
  bool first = true;
  for (int i = 0; i < ippGetCount(reasons); i++) {
    const char* reason = ippGetString(reasons, i, nullptr);
    if (strcmp(reason, "none") == 0) continue;
    printf("%s%s", first ? ": " : ", ", reason);
    first = false;
  }
}

// "Running, STATE since DATE: REASON, REASON." for a printer (-d) or for the system.
int ShowStatus(const char* program, const std::vector<std::string>& words) {
  http_t* http = ConnectToServer(program);
  if (http == nullptr) return 1;
  const char* printer = FlagValue(words, "-d");
  const char* prefix = printer ? "printer" : "system";
  const std::string stateName = std::string(prefix) + "-state";
  const std::string dateName = stateName + "-change-date-time";
  const std::string reasonsName = stateName + "-reasons";
  ipp_t* response;
  if (printer != nullptr) {
    char resource[1024];
    response = PrinterAttributes(
        http, printer, {stateName.c_str(), dateName.c_str(), reasonsName.c_str()}, resource);
  } else {
    ipp_t* request = ippNewRequest(IPP_OP_GET_SYSTEM_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
                 "ipp://localhost/ipp/system");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    response = cupsDoRequest(http, request, "/ipp/system");
  }
  httpClose(http);
  ipp_attribute_t* state = ippFindAttribute(response, stateName.c_str(), IPP_TAG_ENUM);
  if (state == nullptr) {
    fprintf(stderr, "%s: Unable to get the status: %s\n", program, cupsLastErrorString());
    ippDelete(response);
    return 1;
  }
  static const char* const kStates[] = {"idle", "printing", "stopped"};
  const int value =
      std::clamp(ippGetInteger(state, 0), int{IPP_PSTATE_IDLE}, int{IPP_PSTATE_STOPPED});
  char date[256];
  printf("Running, %s since %s", kStates[value - IPP_PSTATE_IDLE],
         httpGetDateString2(ippDateToTime(ippGetDate(
                                ippFindAttribute(response, dateName.c_str(), IPP_TAG_DATE), 0)),
                            date, sizeof date));
  PrintReasons(ippFindAttribute(response, reasonsName.c_str(), IPP_TAG_KEYWORD));
  printf(".\n");
  ippDelete(response);
  return 0;
}

// The receipt's own job attributes, after PAPPL's list, in its form.
int ShowVendorOptions(const char* program, const std::vector<std::string>& words) {
  http_t* http = ConnectToServer(program);
  char printer[256];
  if (http == nullptr || !PrinterName(words, http, printer)) return 1;
  std::vector<std::string> names;
  for (const char* name : kVendorAttributes) {
    names.push_back(std::string(name) + "-supported");
    names.push_back(std::string(name) + "-default");
  }
  std::vector<const char*> requested;
  for (const std::string& name : names) requested.push_back(name.c_str());
  char resource[1024];
  ipp_t* response = PrinterAttributes(http, printer, requested, resource);
  httpClose(http);
  for (const char* name : kVendorAttributes) {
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

// PDF and PostScript need CUPS to render them: say so before anything is sent.
bool RefusePageDescriptions(const char* program, const std::vector<std::string>& words) {
  for (size_t i = 2; i < words.size(); i++) {
    if (words[i].size() == 2 && words[i][0] == '-') {
      i++;  // a flag and its value
      continue;
    }
    FILE* file = fopen(words[i].c_str(), "rb");
    char start[4] = {};
    const size_t got = file ? fread(start, 1, sizeof start, file) : 0;
    if (file) fclose(file);
    if ((got >= 4 && memcmp(start, "%PDF", 4) == 0) || (got >= 2 && memcmp(start, "%!", 2) == 0)) {
      fprintf(stderr,
              "%s: %s: PDF and PostScript are not printed directly; print them through CUPS "
              "(lpadmin -m everywhere).\n",
              program, words[i].c_str());
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> WithCopiesOption(int argc, char* argv[]) {
  std::vector<std::string> words(argv, argv + argc);
  for (size_t i = 1; i + 1 < words.size(); i++)
    if (words[i] == "-n") {
      words[i] = "-o";
      words[i + 1] = "copies=" + words[i + 1];
    }
  return words;
}

int RunOwnSubcommand(const char* program, const std::vector<std::string>& words) {
  const std::string subcommand = words.size() > 1 ? words[1] : "";
  if (subcommand == "delete") return DeletePrinter(program, words);
  if (subcommand == "status") return ShowStatus(program, words);
  if (subcommand == "submit" && RefusePageDescriptions(program, words)) return 1;
  return -1;
}

int AfterSubcommand(const char* program, const std::vector<std::string>& words, int status) {
  if (status == 0 && words.size() > 1 && words[1] == "options")
    return ShowVendorOptions(program, words);
  return status;
}
