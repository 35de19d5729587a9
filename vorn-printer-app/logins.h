// Who a client is: the account of its process on this machine, or the one whose PAM password it
// gives over HTTP Basic, with failed logins throttled by address.
#pragma once

#include <pappl/pappl.h>
#include <sys/types.h>

struct Person {
  bool known = false;
  bool byPassword = false;  // known by an HTTP Basic login rather than by its process
  uid_t uid = 0;
  gid_t gid = 0;
  char name[256] = "";
};

// The client's account; `pamService` checks the passwords of clients not on this machine.
Person WhoIsThere(pappl_client_t* client, const char* pamService);

// Whether the person's account is in `group` (never for -1).
bool InGroup(const Person& person, gid_t group);
