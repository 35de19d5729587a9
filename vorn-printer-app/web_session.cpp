// The web session's cookie and the token derived from it.
#include "web_session.h"

#include <cups/cups.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr char kCookie[] = "vorn-session";
constexpr size_t kSessionDigits = 32;

// A session value set by this request, which its own forms carry before the browser sends it back.
struct FreshSession {
  pappl_client_t* client;
  char value[kSessionDigits + 1];
};
thread_local FreshSession fresh = {nullptr, ""};

void RandomHex(char* out, size_t digits) {
  for (size_t at = 0; at < digits; at += 8)
    snprintf(out + at, digits - at + 1, "%08x", papplGetRand());
}

const char* Secret() {
  static char secret[65];
  static std::once_flag made;
  std::call_once(made, [] { RandomHex(secret, 64); });
  return secret;
}

bool IsLocalSocket(pappl_client_t* client) {
  return httpAddrFamily(httpGetAddress(papplClientGetHTTP(client))) == AF_LOCAL;
}

bool IsSessionValue(const char* value) {
  if (strlen(value) != kSessionDigits) return false;
  for (const char* c = value; *c != '\0'; c++)
    if (!isxdigit(static_cast<unsigned char>(*c))) return false;
  return true;
}

// The client's session: its cookie, the one set on this request, or "" on the local socket, which
// no browser reaches (the command line's forms); nullptr for none.
const char* SessionOf(pappl_client_t* client, char (&cookie)[256]) {
  if (papplClientGetCookie(client, kCookie, cookie, sizeof cookie) != nullptr &&
      IsSessionValue(cookie))
    return cookie;
  if (fresh.client == client && fresh.value[0] != '\0') return fresh.value;
  return IsLocalSocket(client) ? "" : nullptr;
}

}  // namespace

void StartWebSession(pappl_client_t* client) {
  char cookie[256];
  if (IsLocalSocket(client) || SessionOf(client, cookie) != nullptr) return;  // asked again
  RandomHex(fresh.value, kSessionDigits);
  fresh.client = client;
  papplClientSetCookie(client, kCookie, fresh.value, 0);
}

void FormToken(pappl_client_t* client, char* buffer, size_t size) {
  if (buffer == nullptr || size < 65) {
    if (buffer != nullptr && size > 0) *buffer = '\0';
    return;
  }
  char cookie[256];
  const char* session = client ? SessionOf(client, cookie) : nullptr;
  if (session == nullptr) {
    RandomHex(buffer, 64);
    return;
  }
  char peer[256] = "";
  httpGetHostname(papplClientGetHTTP(client), peer, sizeof peer);
  char data[1024];
  snprintf(data, sizeof data, "%s:%s:%s:%s", Secret(), session, papplClientGetUsername(client),
           peer);
  unsigned char sum[32];
  cupsHashData("sha2-256", data, strlen(data), sum, sizeof sum);
  cupsHashString(sum, sizeof sum, buffer, size);
}
