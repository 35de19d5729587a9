// The app's access rules on PAPPL's authentication callback, which PAPPL asks for every request
// over TCP, and which the app asks for the local socket's (pappl13/local_socket.cpp).
#include "access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "form_origin.h"
#include "guest_jobs.h"
#include "logins.h"
#include "pappl13/refused_attribute.h"
#include "request_rules.h"
#include "web_session.h"

namespace {

AccessRules rules;
gid_t adminGroup = static_cast<gid_t>(-1);  // the local socket's group, known before it is bound

// Printer operations that PAPPL 1.3 lets anyone make.
bool IsAdministrativePrinterOperation(ipp_op_t operation) {
  return operation == IPP_OP_CANCEL_CURRENT_JOB || operation == IPP_OP_CANCEL_JOBS ||
         operation == IPP_OP_DISABLE_PRINTER || operation == IPP_OP_ENABLE_PRINTER;
}

gid_t AdminGroupId(pappl_system_t* system) {
  char name[256], strings[8192];
  group admins, *found = nullptr;
  if (papplSystemGetAdminGroup(system, name, sizeof name) == nullptr ||
      getgrnam_r(name, &admins, strings, sizeof strings, &found) != 0 || found == nullptr)
    return static_cast<gid_t>(-1);
  return admins.gr_gid;
}

// PAPPL names the admin group for administration (and for a job that is not the client's), the
// print group (none) for printing. A wrong password and a right one that does not administer get
// the same answer.
http_status_t Decide(pappl_client_t* client, const char* groupName) {
  ForgetRefusal();
  if (IsCrossSitePost(client)) return HTTP_STATUS_FORBIDDEN;
  const Person person = WhoIsThere(client, rules.pamService.c_str());
  char guest[128];
  papplClientSetUsername(client,
                         person.known ? person.name : GuestName(client, guest, sizeof guest));
  const bool admin = person.known && (person.uid == 0 || person.uid == getuid() ||
                                      InGroup(person, AdminGroupId(papplClientGetSystem(client))));
  if (papplClientGetRequest(client) == nullptr) StartWebSession(client);
  const bool administration =
      groupName != nullptr || IsAdministrativePrinterOperation(papplClientGetOperation(client));
  if (administration)
    return admin                                ? HTTP_STATUS_CONTINUE
           : person.known && !person.byPassword ? HTTP_STATUS_FORBIDDEN
                                                : HTTP_STATUS_UNAUTHORIZED;
  // A busy answer: CUPS's queue and IPP clients try again later.
  if (!person.known && !GuestMayHoldAnotherJob(client, guest))
    return HTTP_STATUS_SERVICE_UNAVAILABLE;
  return AdjustRequest(client, person, admin, rules.drawerClients);
}

// PAPPL answers a refusal at once and reads what follows of the request (its document) as the next
// request: the client, still sending, then loses the connection instead of reading the answer
// (ipptool: "Unable to finish request"). The rest is read first, as PAPPL does for its own refusals
// inside IPP, bounded by the client's stall.
http_status_t Authorize(pappl_client_t* client, const char* groupName, gid_t, void*) {
  const http_status_t status = Decide(client, groupName);
  http_t* http = papplClientGetHTTP(client);
  if (status != HTTP_STATUS_CONTINUE && httpGetState(http) == HTTP_STATE_POST_RECV) {
    char rest[8192];
    while (httpRead2(http, rest, sizeof rest) > 0) {
    }
  }
  return status;
}

}  // namespace

void SetUpAccess(pappl_system_t* system, const AccessRules& given) {
  rules = given;
  adminGroup = AdminGroupId(system);
  papplSystemSetAuthCallback(system, "Basic", Authorize, nullptr);
}

http_status_t AuthorizeClient(pappl_client_t* client, const char* group) {
  return Authorize(client, group, 0, nullptr);
}

bool ProtectLocalSocket(const char* path) {
  if (getuid() == 0 && adminGroup != static_cast<gid_t>(-1))
    return chown(path, 0, adminGroup) == 0 && chmod(path, 0660) == 0;
  return chmod(path, 0600) == 0;
}
