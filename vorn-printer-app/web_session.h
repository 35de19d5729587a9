// The web forms' token: one per browser session (a cookie that the app sets on the first page that
// asks who is there), bound to the user and the address, so that no other client, and no page
// that anyone may read, holds a token that the forms take.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

// Sets the session cookie when the client has none; on the page that asks who is there, before
// PAPPL answers.
void StartWebSession(pappl_client_t* client);

// The token that the client's forms carry (64 hex digits and a nul in `buffer`); without a
// session, one that no form ever carries again.
void FormToken(pappl_client_t* client, char* buffer, size_t size);
