// What a request may ask for, by who asks: the receipt options among their keywords and copies
// within their bound for everyone; for non-administrators no drawer unless they are named, and only
// their own jobs and subscriptions seen.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "logins.h"


// A request that anyone may make, checked and adjusted to who makes it: HTTP_STATUS_CONTINUE, or
// the refusal of one that asks for what is not the client's. `drawerClients` lists, comma-separated,
// the users and addresses that may open the drawer.
http_status_t AdjustRequest(pappl_client_t* client, const Person& person, bool admin,
                            const std::string& drawerClients);
// The marks that AdjustRequest puts on a new job of a guest at `address`, for a job that the app
// makes itself for such a client (the raw port's): its rights, and no drawer unless the address
// is listed.
void MarkGuestJob(ipp_t* attributes, const char* address, const std::string& drawerClients);
