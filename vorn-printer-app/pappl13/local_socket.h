// PAPPL 1.3.1's local socket: libcups binds it open to every user and PAPPL trusts whoever connects
// to it; `nobody` connecting while the server started became administrator. The app binds it
// closed (owner and admin group, before it listens), and a client on it is known by the kernel's
// credentials of its process, with the same rules as any other.
// Seen: app_access_test, TheLocalSocketIsClosedToOthersFromItsFirstMoment.
// Fixed in: not checked beyond 1.3.1.
#pragma once

#include <pappl/pappl.h>

struct LocalSocketRules {
  // Closes the socket at `path` to all but its owner and the admin group, between its bind and its
  // listen; false on failure, and the socket is not used.
  bool (*protect)(const char* path);
  // The rules for a client on the socket (`group` as PAPPL names it).
  http_status_t (*authorize)(pappl_client_t* client, const char* group);
};

// Set before the system binds its listeners.
void GuardLocalSocket(const LocalSocketRules& rules);
