// The local socket bound closed, and its clients put through the app's rules.
#include "local_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "next_symbol.h"

namespace {

LocalSocketRules rules;

}  // namespace

void GuardLocalSocket(const LocalSocketRules& given) { rules = given; }

extern "C" int httpAddrListen(http_addr_t* addr, int port) {
  using Listen = int (*)(http_addr_t*, int);
  static const auto cupsOwn = NextSymbol<Listen>("httpAddrListen");
  if (addr == nullptr || addr->addr.sa_family != AF_LOCAL) return cupsOwn(addr, port);
  const int fd = socket(AF_LOCAL, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  unlink(addr->un.sun_path);
  const mode_t mask = umask(0177);  // the process's only thread that creates files now
  const int bound = bind(fd, &addr->addr, static_cast<socklen_t>(httpAddrLength(addr)));
  umask(mask);
  if (bound != 0 || !rules.protect(addr->un.sun_path) || listen(fd, 128) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// PAPPL's check of every request's rights, which lets the local socket through unasked.
extern "C" http_status_t _papplClientIsAuthorizedForGroup(pappl_client_t* client, bool allow_remote,
                                                          const char* group, gid_t groupid) {
  using Check = http_status_t (*)(pappl_client_t*, bool, const char*, gid_t);
  static const auto papplsOwn =
      NextSymbol<Check>("_papplClientIsAuthorizedForGroup");
  if (client != nullptr && httpAddrFamily(httpGetAddress(papplClientGetHTTP(client))) == AF_LOCAL)
    return rules.authorize(client, group);
  return papplsOwn(client, allow_remote, group, groupid);
}
