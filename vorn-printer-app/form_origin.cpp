// A POST's Origin and Referer against the host and port the client reached (PAPPL takes only this
// machine's names and numeric addresses there).
#include "form_origin.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

namespace {

// Two names of a host, an IPv6 address in brackets or not.
bool SameHost(const char* one, const char* other) {
  const auto bare = [](const char* host, size_t& length) {
    length = strlen(host);
    if (length >= 2 && host[0] == '[' && host[length - 1] == ']') {
      length -= 2;
      return host + 1;
    }
    return host;
  };
  size_t oneLength, otherLength;
  const char* a = bare(one, oneLength);
  const char* b = bare(other, otherLength);
  return oneLength == otherLength && strncasecmp(a, b, oneLength) == 0;
}

}  // namespace

bool IsCrossSitePost(pappl_client_t* client) {
  if (papplClientGetMethod(client) != HTTP_STATE_POST) return false;
  http_t* http = papplClientGetHTTP(client);
  for (const http_field_t field : {HTTP_FIELD_ORIGIN, HTTP_FIELD_REFERER}) {
    const char* value = httpGetField(http, field);
    if (value == nullptr || *value == '\0') continue;
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, value, scheme, sizeof scheme, user, sizeof user, host,
                        sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
        (strcmp(scheme, "http") != 0 && strcmp(scheme, "https") != 0) ||
        !SameHost(host, papplClientGetHostName(client)) || port != papplClientGetHostPort(client))
      return true;
  }
  return false;
}
