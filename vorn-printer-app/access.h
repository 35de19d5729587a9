// Who may do what: administrators (root and the admin group, known by their process on this machine
// or by a PAM password) administer; anyone who reaches the app prints; only administrators and the
// clients they name open the cash drawer; jobs are seen and cancelled by their owners and
// administrators.
#pragma once

#include <pappl/pappl.h>

#include <string>

struct AccessRules {
  std::string pamService;     // checks the passwords of clients that are not on this machine
  std::string drawerClients;  // users and addresses, comma-separated, that may open the drawer
};

// Installs the rules on the system; they live as long as it does.
void SetUpAccess(pappl_system_t* system, const AccessRules& rules);

// The rules for a client on the local socket, which PAPPL lets through unasked (`group` as PAPPL
// names it: the admin group for administration, nullptr for printing).
http_status_t AuthorizeClient(pappl_client_t* client, const char* group);

// Closes the local socket that the subcommands use to all but its owner and the admin group;
// called between its bind and its listen, so that nobody else ever connects. False on failure.
bool ProtectLocalSocket(const char* path);

