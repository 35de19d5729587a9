// The web forms' guard against other sites: a form posted from another site's page is refused.
#pragma once

#include <pappl/pappl.h>

// Whether the request is a POST whose Origin or Referer names another host than the one that the
// client reached.
bool IsCrossSitePost(pappl_client_t* client);
