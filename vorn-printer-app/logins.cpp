// Logins: the account of a peer on this machine, or an HTTP Basic user checked by PAM, whose failures
// by address make its next tries wait.
#include "logins.h"

#include <arpa/inet.h>
#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "guest_jobs.h"
#include "peer_identity.h"

namespace {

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

// Every check's answer comes this long after it began, right or wrong: PAM's own delay after a
// failure (pam_unix's 1-2 s) is not slept, so that the time does not tell a right password; the
// throttle above bounds the guesses instead.
constexpr auto kLoginAnswerTime = std::chrono::milliseconds(250);

void NoFailDelay(int, unsigned, void*) {}

bool PasswordIsRight(const char* pamService, const char* user, const char* password) {
  const auto started = std::chrono::steady_clock::now();
  const char* credentials[] = {user, password};
  const pam_conv conversation = {Converse, credentials};
  pam_handle_t* pam = nullptr;
  bool right = false;
  if (pam_start(pamService, user, &conversation, &pam) == PAM_SUCCESS) {
    pam_set_item(pam, PAM_FAIL_DELAY, reinterpret_cast<const void*>(NoFailDelay));
    right = pam_authenticate(pam, PAM_SILENT) == PAM_SUCCESS &&
            pam_acct_mgmt(pam, PAM_SILENT) == PAM_SUCCESS;
    pam_end(pam, PAM_SUCCESS);
  }
  std::this_thread::sleep_until(started + kLoginAnswerTime);
  return right;
}

// HTTP Basic, which PAPPL lets through only encrypted when the client is not on this machine.
bool BasicAuthentication(pappl_client_t* client, const char* pamService, Person& person) {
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
  const bool right = PasswordIsRight(pamService, decoded, password);
  if (!right) CountFailure(address, login);
  person.byPassword = right;
  return right && FillPerson(decoded, 0, person);
}

}  // namespace

Person WhoIsThere(pappl_client_t* client, const char* pamService) {
  Person person;
  http_t* http = papplClientGetHTTP(client);
  const int fd = httpGetFd(http);
  uid_t uid;
  if (httpAddrFamily(httpGetAddress(http)) == AF_LOCAL)
    return LocalPeerUid(fd, uid) && FillPerson(nullptr, uid, person) ? person : Person{};
  if (IsLoopback(fd) && LoopbackPeerUid(fd, uid) && FillPerson(nullptr, uid, person)) return person;
  BasicAuthentication(client, pamService, person);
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
