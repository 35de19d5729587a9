// PAPPL 1.3.1's form token is one for every client of an address (every local user shares
// localhost's), and stands on any page that has a form: the app's own, per session, in its place
// for PAPPL's forms and their check alike.
// Seen: a POST with the token read from another page saved cash-drawer=after (app_access_test,
// WebFormsRefuseCrossSiteRequests).
// Fixed in: not checked beyond 1.3.1.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

// The app's token for the client's forms: 64 hex digits and a nul in `buffer`. Set before the
// system answers its first request.
void UseFormTokens(void (*token)(pappl_client_t* client, char* buffer, size_t size));
