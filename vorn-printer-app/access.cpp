// The app's access rules on PAPPL's authentication callback, which PAPPL asks for every request
// over TCP, and which the app asks for the local socket's (pappl13/local_socket.cpp).
#include "access.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "guest_jobs.h"
#include "job_settings.h"
#include "page_descriptions.h"
#include "print_job.h"
#include "refused_attribute.h"
#include "web_session.h"

namespace {

AccessRules rules;
gid_t adminGroup = static_cast<gid_t>(-1);  // the local socket's group, known before it is bound

struct Person {
  bool known = false;
  bool byPassword = false;  // known by an HTTP Basic login rather than by its process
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

// Failed logins by address, in a fixed table (the oldest entry makes room): after kFreeFailures,
// an address's next password is checked only 1 s after its last failure, then 2, 4... up to
// kLongestWaitSeconds; a try before that is refused unchecked, so that no thread waits for it. A
// client that sends the same wrong login again (as clients retry) is refused without a count.
constexpr int kFreeFailures = 3;
constexpr int kLongestWaitSeconds = 30;
constexpr int kForgetSeconds = 10 * 60;
struct Failures {
  char address[INET6_ADDRSTRLEN];
  int count;
  std::chrono::steady_clock::time_point last;
  unsigned char login[32];  // the hash of the last wrong login's "user:password"
};
std::mutex failuresLock;
Failures failures[256];

void HashLogin(const char* login, unsigned char (&sum)[32]) {
  cupsHashData("sha2-256", login, strlen(login), sum, sizeof sum);
}

Failures* FailuresOf(const char* address, bool make) {
  Failures* oldest = &failures[0];
  for (Failures& entry : failures) {
    if (entry.count > 0 && strcmp(entry.address, address) == 0) return &entry;
    if (entry.count == 0 || (oldest->count > 0 && entry.last < oldest->last)) oldest = &entry;
  }
  if (!make) return nullptr;
  snprintf(oldest->address, sizeof oldest->address, "%s", address);
  oldest->count = 0;
  return oldest;
}

// Whether the login is to be checked now.
bool MayTryLogin(const char* address, const unsigned char (&login)[32]) {
  const std::lock_guard<std::mutex> hold(failuresLock);
  const Failures* entry = FailuresOf(address, false);
  if (entry == nullptr) return true;
  if (memcmp(entry->login, login, sizeof login) == 0) return false;
  if (entry->count < kFreeFailures) return true;
  const int wait = std::min(1 << std::min(entry->count - kFreeFailures, 5), kLongestWaitSeconds);
  return std::chrono::steady_clock::now() - entry->last >= std::chrono::seconds(wait);
}

// A right login does not wipe the count (an account of one's own would reset it between
// guesses); the count starts again once an address has not failed for kForgetSeconds.
void CountFailure(const char* address, const unsigned char (&login)[32]) {
  const std::lock_guard<std::mutex> hold(failuresLock);
  Failures* entry = FailuresOf(address, true);
  const auto now = std::chrono::steady_clock::now();
  if (entry->count > 0 && now - entry->last >= std::chrono::seconds(kForgetSeconds))
    entry->count = 0;
  entry->count++;
  entry->last = now;
  memcpy(entry->login, login, sizeof login);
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
bool BasicAuthentication(pappl_client_t* client, Person& person) {
  http_t* http = papplClientGetHTTP(client);
  char address[INET6_ADDRSTRLEN] = "";
  PeerAddress(client, address, sizeof address);
  const char* field = httpGetField(http, HTTP_FIELD_AUTHORIZATION);
  if (field == nullptr || strncmp(field, "Basic ", 6) != 0) return false;
  char decoded[512];
  int length = sizeof decoded - 1;
  httpDecode64_2(decoded, &length, field + 6);
  decoded[length < 0 ? 0 : length] = '\0';
  char* password = strchr(decoded, ':');
  if (password == nullptr) return false;
  unsigned char login[32];
  HashLogin(decoded, login);
  *password++ = '\0';
  if (!MayTryLogin(address, login)) return false;
  const bool right = PasswordIsRight(decoded, password);
  if (!right) CountFailure(address, login);
  person.byPassword = right;
  return right && FillPerson(decoded, 0, person);
}

// The local socket's peer as the kernel knows it.
bool LocalPeerUid(int fd, uid_t& uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  uid = credentials.uid;
  return true;
}

Person WhoIsThere(pappl_client_t* client) {
  Person person;
  http_t* http = papplClientGetHTTP(client);
  const int fd = httpGetFd(http);
  uid_t uid;
  if (httpAddrFamily(httpGetAddress(http)) == AF_LOCAL)
    return LocalPeerUid(fd, uid) && FillPerson(nullptr, uid, person) ? person : Person{};
  if (IsLoopback(fd) && LoopbackPeerUid(fd, uid) && FillPerson(nullptr, uid, person)) return person;
  BasicAuthentication(client, person);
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
  char address[INET6_ADDRSTRLEN] = "";
  PeerAddress(client, address, sizeof address);
  return admin || (person.known && Listed(rules.drawerClients, person.name)) ||
         Listed(rules.drawerClients, address);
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

// Whether a vendor attribute's value is one of the printer's keywords for it.
bool IsSupportedValue(ipp_t* printerAttributes, ipp_attribute_t* given) {
  const std::string supported = std::string(ippGetName(given)) + "-supported";
  const ipp_tag_t tag = ippGetValueTag(given);
  return ippGetCount(given) == 1 && (tag == IPP_TAG_KEYWORD || tag == IPP_TAG_NAME) &&
         ippContainsString(ippFindAttribute(printerAttributes, supported.c_str(), IPP_TAG_KEYWORD),
                           ippGetString(given, 0, nullptr));
}

// A job's receipt options among their keywords and its copies up to kMaxCopies, else the job is
// refused as PAPPL refuses its own attributes: client-error-attributes-or-values-not-supported.
void RefuseInvalidJobAttributes(pappl_client_t* client, ipp_t* request) {
  ipp_attribute_t* copies = ippFindAttribute(request, "copies", IPP_TAG_INTEGER);
  if (copies != nullptr && ippGetInteger(copies, 0) > kMaxCopies) {
    RefuseJobAttribute(client, copies);
    return;
  }
  ipp_t* printerAttributes = papplPrinterGetDriverAttributes(papplClientGetPrinter(client));
  for (const char* name : kVendorAttributes) {
    ipp_attribute_t* given = ippFindAttribute(request, name, IPP_TAG_ZERO);
    if (given != nullptr && !IsSupportedValue(printerAttributes, given)) {
      RefuseJobAttribute(client, given);
      break;
    }
  }
  ippDelete(printerAttributes);
}

// The name that the client's jobs and subscriptions carry: its account's, or a guest's (its name
// at its address), set by Authorize.
bool IsOwner(pappl_client_t* client, const char* owner) {
  const char* name = papplClientGetUsername(client);
  return owner != nullptr && name != nullptr && *name != '\0' && strcmp(owner, name) == 0;
}

// A job is the client's to see when it is its own, as Get-Jobs shows (administrators see all).
bool MaySeeJob(pappl_client_t* client, pappl_job_t* job) {
  return IsOwner(client, papplJobGetUsername(job));
}

// A subscription is the client's when it made it, or when it carries no job's news at all.
bool MaySeeSubscription(pappl_client_t* client, pappl_subscription_t* subscription) {
  if (subscription == nullptr) return true;  // PAPPL answers not-found itself
  if (IsOwner(client, papplSubscriptionGetUsername(subscription))) return true;
  return papplSubscriptionGetJob(subscription) == nullptr &&
         (papplSubscriptionGetEvents(subscription) & PAPPL_EVENT_JOB_ALL) == 0;
}

// A printer subscription of someone who may not see every job carries the printer's news only.
void DropJobEvents(ipp_t* request) {
  std::vector<ipp_attribute_t*> lists;
  for (ipp_attribute_t* attribute = ippFirstAttribute(request); attribute != nullptr;
       attribute = ippNextAttribute(request))
    if (ippGetGroupTag(attribute) == IPP_TAG_SUBSCRIPTION && ippGetName(attribute) != nullptr &&
        strcmp(ippGetName(attribute), "notify-events") == 0)
      lists.push_back(attribute);
  for (ipp_attribute_t* events : lists) {
    for (int i = ippGetCount(events) - 1; i >= 0; i--)
      if (strncmp(ippGetString(events, i, nullptr), "job-", 4) == 0)
        ippDeleteValues(request, &events, i, 1);
    // None left: PAPPL refuses the subscription (the attribute went with its last value).
  }
}

// The subscriptions that a request names: all must be the client's to see.
bool MaySeeNamedSubscriptions(pappl_client_t* client, ipp_t* request) {
  for (const char* name : {"notify-subscription-id", "notify-subscription-ids"}) {
    ipp_attribute_t* ids = ippFindAttribute(request, name, IPP_TAG_INTEGER);
    for (int i = 0; i < ippGetCount(ids); i++)
      if (!MaySeeSubscription(client, papplSystemFindSubscription(papplClientGetSystem(client),
                                                                  ippGetInteger(ids, i))))
        return false;
  }
  return true;
}

// Only the client's own: Get-Jobs and Get-Subscriptions look for the name given here (a guest's
// are those of its name at its address).
void OnlyOwn(pappl_client_t* client, ipp_t* request, const char* flag) {
  RemoveAll(request, flag);
  ippAddBoolean(request, IPP_TAG_OPERATION, flag, 1);
  const char* owner = papplClientGetUsername(client);
  SetRequestString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                   owner != nullptr && *owner != '\0' ? owner : "\x7f");
}

// A request that anyone may make, checked and adjusted to who makes it: HTTP_STATUS_CONTINUE, or
// the refusal of one that asks for what is not the client's.
http_status_t AdjustRequest(pappl_client_t* client, const Person& person, bool admin) {
  ipp_t* request = papplClientGetRequest(client);
  if (request == nullptr) return HTTP_STATUS_CONTINUE;
  RefusePageDescriptionJob(client, request);
  RemoveAll(request, kCashDrawerRefused);  // the rules' mark, whoever sent it
  const ipp_op_t operation = papplClientGetOperation(client);
  const bool jobCreation = operation == IPP_OP_PRINT_JOB || operation == IPP_OP_CREATE_JOB ||
                           operation == IPP_OP_VALIDATE_JOB;
  if (jobCreation) RefuseInvalidJobAttributes(client, request);
  if (admin) return HTTP_STATUS_CONTINUE;
  const http_status_t refused = person.known ? HTTP_STATUS_FORBIDDEN : HTTP_STATUS_UNAUTHORIZED;
  switch (operation) {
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
    case IPP_OP_GET_JOBS:
      OnlyOwn(client, request, "my-jobs");
      break;
    case IPP_OP_GET_SUBSCRIPTIONS:
      OnlyOwn(client, request, "my-subscriptions");
      break;
    case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
      DropJobEvents(request);
      break;
    case IPP_OP_CREATE_JOB_SUBSCRIPTIONS: {
      ipp_attribute_t* id = ippFindAttribute(request, "notify-job-id", IPP_TAG_INTEGER);
      pappl_job_t* job =
          id == nullptr ? nullptr
                        : papplPrinterFindJob(papplClientGetPrinter(client), ippGetInteger(id, 0));
      if (job != nullptr && !MaySeeJob(client, job)) return refused;
      break;
    }
    case IPP_OP_GET_NOTIFICATIONS:
    case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
    case IPP_OP_RENEW_SUBSCRIPTION:
    case IPP_OP_CANCEL_SUBSCRIPTION:
      if (!MaySeeNamedSubscriptions(client, request)) return refused;
      break;
    default:
      break;
  }
  return HTTP_STATUS_CONTINUE;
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

// Two names of a host, an IPv6 address in brackets or not.
bool SameHost(const char* one, const char* other) {
  const auto bare = [](const char* host, size_t& length) {
    length = strlen(host);
    if (length >= 2 && host[0] == '[' && host[length - 1] == ']') {
      length -= 2;
      return host + 1;
    }
    return host;
  };
  size_t oneLength, otherLength;
  const char* a = bare(one, oneLength);
  const char* b = bare(other, otherLength);
  return oneLength == otherLength && strncasecmp(a, b, oneLength) == 0;
}

// A form posted from another site's page: its Origin or Referer names another host than the one
// that the client reached (PAPPL takes only this machine's names and numeric addresses there).
bool IsCrossSitePost(pappl_client_t* client) {
  if (papplClientGetMethod(client) != HTTP_STATE_POST) return false;
  http_t* http = papplClientGetHTTP(client);
  for (const http_field_t field : {HTTP_FIELD_ORIGIN, HTTP_FIELD_REFERER}) {
    const char* value = httpGetField(http, field);
    if (value == nullptr || *value == '\0') continue;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, value, scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
        (strcmp(scheme, "http") != 0 && strcmp(scheme, "https") != 0) ||
        !SameHost(host, papplClientGetHostName(client)) || port != papplClientGetHostPort(client))
      return true;
  }
  return false;
}

// PAPPL names the admin group for administration (and for a job that is not the client's), the
// print group (none) for printing. A wrong password and a right one that does not administer get
// the same answer.
http_status_t Decide(pappl_client_t* client, const char* groupName) {
  ForgetRefusal();
  if (IsCrossSitePost(client)) return HTTP_STATUS_FORBIDDEN;
  const Person person = WhoIsThere(client);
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
  return AdjustRequest(client, person, admin);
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
