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

// The local socket that the subcommands use is PAPPL's way in without any check: only its owner
// and the admin group may connect to it.
void ProtectLocalSocket(pappl_system_t* system, const char* path);
