// The app's access rules on PAPPL's authentication callback, which PAPPL asks for every request
// over TCP (the local socket it lets through unasked, so its file mode keeps strangers out).
#include "access.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "guest_jobs.h"
#include "job_settings.h"
#include "page_descriptions.h"
#include "print_job.h"

namespace {

AccessRules rules;

struct Person {
  bool known = false;
  uid_t uid = 0;
  gid_t gid = 0;
  char name[256] = "";
};

struct Endpoint {
  unsigned char address[16];  // IPv4 as IPv4-mapped IPv6
  unsigned port;
};

bool ToEndpoint(const sockaddr_storage& from, Endpoint& to) {
  memset(&to, 0, sizeof to);
  if (from.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(from);
    to.address[10] = to.address[11] = 0xFF;
    memcpy(to.address + 12, &in.sin_addr, 4);
    to.port = ntohs(in.sin_port);
    return true;
  }
  if (from.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(from);
    memcpy(to.address, &in6.sin6_addr, 16);
    to.port = ntohs(in6.sin6_port);
    return true;
  }
  return false;
}

// An address as /proc/net/tcp{,6} prints it: the 32-bit words of the address in memory, in hex.
bool ParseProcEndpoint(const char* hex, unsigned port, Endpoint& to) {
  memset(&to, 0, sizeof to);
  to.port = port;
  const size_t length = strlen(hex);
  if (length != 8 && length != 32) return false;
  unsigned char* out = length == 8 ? to.address + 12 : to.address;
  if (length == 8) to.address[10] = to.address[11] = 0xFF;
  for (size_t word = 0; word < length / 8; word++) {
    char digits[9] = {};
    memcpy(digits, hex + word * 8, 8);
    const uint32_t value = static_cast<uint32_t>(strtoul(digits, nullptr, 16));
    memcpy(out + word * 4, &value, 4);
  }
  return true;
}

// The owner of the socket whose local end is `local` and whose remote end is `remote`, from one
// read of `table`.
bool FindSocketOwner(const char* table, const Endpoint& local, const Endpoint& remote, uid_t& uid) {
  FILE* file = fopen(table, "r");
  if (file == nullptr) return false;
  char line[512], localHex[33], remoteHex[33];
  unsigned localPort, remotePort, owner;
  bool found = false;
  while (!found && fgets(line, sizeof line, file) != nullptr) {
    if (sscanf(line, " %*u: %32[0-9A-Fa-f]:%x %32[0-9A-Fa-f]:%x %*x %*x:%*x %*x:%*x %*x %u",
               localHex, &localPort, remoteHex, &remotePort, &owner) != 5)
      continue;
    Endpoint l, r;
    found = ParseProcEndpoint(localHex, localPort, l) &&
            ParseProcEndpoint(remoteHex, remotePort, r) && memcmp(&l, &local, sizeof l) == 0 &&
            memcmp(&r, &remote, sizeof r) == 0;
    if (found) uid = owner;
  }
  fclose(file);
  return found;
}

// The owner of the process at the other end of a loopback connection: its socket is the one whose
// local end is our peer and whose remote end is us.
bool LoopbackPeerUid(int fd, uid_t& uid) {
  sockaddr_storage peer{}, self{};
  socklen_t peerLength = sizeof peer, selfLength = sizeof self;
  Endpoint peerEnd, selfEnd;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLength) != 0 ||
      !ToEndpoint(peer, peerEnd) || !ToEndpoint(self, selfEnd))
    return false;
  // The kernel writes these tables a page at a time while sockets come and go, so that a read can
  // miss an entry; the connection is open, so its entry is there: another read finds it.
  for (int attempt = 0; attempt < 3; attempt++)
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"})
      if (FindSocketOwner(table, peerEnd, selfEnd, uid)) return true;
  return false;
}

bool IsLoopback(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  Endpoint end;
  if (!ToEndpoint(peer, end)) return false;
  static const unsigned char kV6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const bool mappedV4 = end.address[10] == 0xFF && end.address[11] == 0xFF &&
                        memcmp(end.address, kV6Loopback, 10) == 0;
  return (mappedV4 && end.address[12] == 127) || memcmp(end.address, kV6Loopback, 16) == 0;
}

// The account by name or by uid (name nullptr), with the reentrant calls: requests run on many
// threads at once.
bool FillPerson(const char* name, uid_t uid, Person& person) {
  passwd account, *found = nullptr;
  char strings[4096];
  if ((name ? getpwnam_r(name, &account, strings, sizeof strings, &found)
            : getpwuid_r(uid, &account, strings, sizeof strings, &found)) != 0 ||
      found == nullptr)
    return false;
  person.known = true;
  person.uid = account.pw_uid;
  person.gid = account.pw_gid;
  snprintf(person.name, sizeof person.name, "%s", account.pw_name);
  return true;
}

int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
  const char* const* credentials = static_cast<const char* const*>(data);  // user, password
  auto* answers =
      static_cast<pam_response*>(calloc(static_cast<size_t>(count), sizeof **responses));
  if (answers == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; i++) {
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_ON) answers[i].resp = strdup(credentials[0]);
    if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF) answers[i].resp = strdup(credentials[1]);
  }
  *responses = answers;
  return PAM_SUCCESS;
}

bool PasswordIsRight(const char* user, const char* password) {
  const char* credentials[] = {user, password};
  const pam_conv conversation = {Converse, credentials};
  pam_handle_t* pam = nullptr;
  if (pam_start(rules.pamService.c_str(), user, &conversation, &pam) != PAM_SUCCESS) return false;
  const bool right = pam_authenticate(pam, PAM_SILENT) == PAM_SUCCESS &&
                     pam_acct_mgmt(pam, PAM_SILENT) == PAM_SUCCESS;
  pam_end(pam, PAM_SUCCESS);
  return right;
}

// HTTP Basic, which PAPPL lets through only encrypted when the client is not on this machine.
bool BasicAuthentication(http_t* http, Person& person) {
  const char* field = httpGetField(http, HTTP_FIELD_AUTHORIZATION);
  if (field == nullptr || strncmp(field, "Basic ", 6) != 0) return false;
  char decoded[512];
  int length = sizeof decoded - 1;
  httpDecode64_2(decoded, &length, field + 6);
  decoded[length < 0 ? 0 : length] = '\0';
  char* password = strchr(decoded, ':');
  if (password == nullptr) return false;
  *password++ = '\0';
  if (!PasswordIsRight(decoded, password)) return false;
  return FillPerson(decoded, 0, person);
}

Person WhoIsThere(pappl_client_t* client) {
  Person person;
  http_t* http = papplClientGetHTTP(client);
  const int fd = httpGetFd(http);
  uid_t uid;
  if (IsLoopback(fd) && LoopbackPeerUid(fd, uid) && FillPerson(nullptr, uid, person)) return person;
  BasicAuthentication(http, person);
  return person;
}

bool InGroup(const Person& person, gid_t group) {
  if (group == static_cast<gid_t>(-1)) return false;
  if (person.gid == group) return true;
  gid_t groups[64];
  int count = 64;
  if (getgrouplist(person.name, person.gid, groups, &count) < 0) return false;
  for (int i = 0; i < count; i++)
    if (groups[i] == group) return true;
  return false;
}

// One name of a comma-separated list, exactly.
bool Listed(const std::string& list, const char* name) {
  const size_t length = strlen(name);
  for (size_t at = 0; length > 0 && at <= list.size();) {
    const size_t end = std::min(list.find(',', at), list.size());
    if (end - at == length && list.compare(at, length, name) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool MayOpenDrawer(pappl_client_t* client, const Person& person, bool admin) {
  return admin || (person.known && Listed(rules.drawerClients, person.name)) ||
         Listed(rules.drawerClients, papplClientGetHostName(client));
}

void RemoveAll(ipp_t* request, const char* name) {
  ipp_attribute_t* old;
  while ((old = ippFindAttribute(request, name, IPP_TAG_ZERO)) != nullptr)
    ippDeleteAttribute(request, old);
}

// `name` with this one value, whatever the client sent.
void SetRequestString(ipp_t* request, ipp_tag_t group, ipp_tag_t tag, const char* name,
                      const char* value) {
  RemoveAll(request, name);
  ippAddString(request, group, tag, name, nullptr, value);
}

// A request that anyone may make, adjusted to who makes it.
void AdjustRequest(pappl_client_t* client, const Person& person, bool admin) {
  ipp_t* request = papplClientGetRequest(client);
  if (request == nullptr) return;
  RefusePageDescriptionJob(client, request);
  RemoveAll(request, kCashDrawerRefused);  // the rules' mark, whoever sent it
  if (admin) return;
  switch (papplClientGetOperation(client)) {
    case IPP_OP_PRINT_JOB:
    case IPP_OP_CREATE_JOB:
    case IPP_OP_VALIDATE_JOB:
    case IPP_OP_SEND_DOCUMENT:
    case IPP_OP_SEND_URI:
      if (!MayOpenDrawer(client, person, admin)) {
        SetRequestString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, kCashDrawer, "none");
        ippAddBoolean(request, IPP_TAG_JOB, kCashDrawerRefused, 1);
      }
      break;
    case IPP_OP_GET_JOBS: {
      // Only the client's own jobs: a guest's are those of its name at its address.
      RemoveAll(request, "my-jobs");
      ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
      const char* owner = papplClientGetUsername(client);
      SetRequestString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                       owner != nullptr ? owner : "\x7f");
      break;
    }
    default:
      break;
  }
}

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
// print group (none) for printing.
http_status_t Authorize(pappl_client_t* client, const char* groupName, gid_t, void*) {
  const Person person = WhoIsThere(client);
  char guest[128];
  papplClientSetUsername(client, person.known ? person.name : GuestName(client, guest, sizeof guest));
  const bool admin = person.known && (person.uid == 0 ||
                                      InGroup(person, AdminGroupId(papplClientGetSystem(client))));
  const bool administration =
      groupName != nullptr || IsAdministrativePrinterOperation(papplClientGetOperation(client));
  if (administration)
    return admin          ? HTTP_STATUS_CONTINUE
           : person.known ? HTTP_STATUS_FORBIDDEN
                          : HTTP_STATUS_UNAUTHORIZED;
  // A busy answer: CUPS's queue and IPP clients try again later.
  if (!person.known && !GuestMayHoldAnotherJob(client, guest))
    return HTTP_STATUS_SERVICE_UNAVAILABLE;
  AdjustRequest(client, person, admin);
  return HTTP_STATUS_CONTINUE;
}

}  // namespace

void SetUpAccess(pappl_system_t* system, const AccessRules& given) {
  rules = given;
  papplSystemSetAuthCallback(system, "Basic", Authorize, nullptr);
}

void ProtectLocalSocket(pappl_system_t* system, const char* path) {
  const gid_t admins = AdminGroupId(system);
  if (getuid() == 0 && admins != static_cast<gid_t>(-1) && chown(path, 0, admins) == 0)
    chmod(path, 0660);
  else
    chmod(path, 0600);
}
