// PAPPL 1.3.1's `status` subcommand runs the state reasons into the date, without a separator.
// Seen: the reasons followed the date without a separator (app_service_test,
// StatusAndOptionsSayWhatTheyShould).
// Fixed in: not named in the change log up to 1.4.11.
//
// The app says "Running, STATE since DATE: REASON, REASON." for a printer (-d) or for the system.
#include "subcommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server_connection.h"


void PrintReasons(ipp_attribute_t* reasons) {
  bool first = true;
  for (int i = 0; i < ippGetCount(reasons); i++) {
    const char* reason = ippGetString(reasons, i, nullptr);
    if (strcmp(reason, "none") == 0) continue;
    printf("%s%s", first ? ": " : ", ", reason);
    first = false;
  }
}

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

