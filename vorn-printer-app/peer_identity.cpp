// The peer of a connection made on this machine: SO_PEERCRED for the local socket, and for loopback
// TCP the owner of the other end's socket in /proc/net/tcp{,6}.
#include "peer_identity.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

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

}  // namespace

// The peer's socket is the one whose local end is our peer and whose remote end is us.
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

bool LocalPeerUid(int fd, uid_t& uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  uid = credentials.uid;
  return true;
}
