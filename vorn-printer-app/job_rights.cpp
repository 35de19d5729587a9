// The job's rights and their report.
#include "job_rights.h"

#include <cstring>
#include <string>

#include "job_settings.h"

namespace {

// A job that no request made: PAPPL's own, the test page of the administrators' web form (its
// user theirs), else the raw socket's (PAPPL names its user "guest"), and one kept from before the
// rights were marked.
bool IsAdministratorsTestPage(pappl_job_t* job) {
  const char* user = papplJobGetUsername(job);
  const char* name = papplJobGetName(job);
  return user != nullptr && strcmp(user, "guest") != 0 && name != nullptr &&
         strcmp(name, "Test Page") == 0;
}

}  // namespace

JobStreamRules JobRightsRules(pappl_job_t* job) {
  ipp_attribute_t* rights = papplJobGetAttribute(job, kJobRights);
  if (rights == nullptr && IsAdministratorsTestPage(job)) return {};
  JobStreamRules rules;
  rules.dropDrawer = ippGetBoolean(papplJobGetAttribute(job, kCashDrawerRefused), 0) != 0 ||
                     !ippContainsString(rights, "open-drawer");
  rules.dropControl = !ippContainsString(rights, "printer-control");
  return rules;
}

void ReportLeftOut(pappl_job_t* job, const JobStream& stream) {
  std::string message;
  if (stream.droppedDrawer > 0)
    message += "The job's drawer commands were left out: this client may not open the drawer.";
  if (stream.droppedControl > 0)
    message += std::string(message.empty() ? "" : " ") +
               "The job's printer-control commands were left out: only an administrator may "
               "change the printer's settings.";
  if (stream.droppedCommands > stream.droppedDrawer + stream.droppedControl)
    message += std::string(message.empty() ? "" : " ") +
               "Commands that printers read in more than one way, or that the app does not "
               "know, were left out.";
  if (message.empty()) return;
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s (%ld commands)", message.c_str(),
              stream.droppedCommands);
  papplJobSetMessage(job, "%s", message.c_str());
  papplJobSetReasons(job, PAPPL_JREASON_WARNINGS_DETECTED, PAPPL_JREASON_NONE);
}

void ReportJobRefused(pappl_job_t* job, const JobStreamRules& rules, const char* why) {
  const char* client = rules.dropDrawer && rules.dropControl ? "may neither open the drawer nor "
                                                               "change the printer's settings"
                       : rules.dropDrawer                    ? "may not open the drawer"
                                                             : "may not change the printer's settings";
  char message[512];
  if (why != nullptr)
    snprintf(message, sizeof message,
             "Nothing was printed: some printers would read the job as holding %s, and this "
             "client %s.",
             why, client);
  else
    snprintf(message, sizeof message,
             "Nothing was printed: the job ends inside a command or spells a real-time command "
             "inside another, and this client %s.",
             client);
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", message);
  papplJobSetMessage(job, "%s", message);
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
}
