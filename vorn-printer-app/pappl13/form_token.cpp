// PAPPL's form token function, answered with the app's own token.
#include "form_token.h"

namespace {

void (*formToken)(pappl_client_t*, char*, size_t) = nullptr;

}  // namespace

void UseFormTokens(void (*token)(pappl_client_t* client, char* buffer, size_t size)) {
  formToken = token;
}

// Without the app's token, no form is ever taken.
extern "C" char* papplClientGetCSRFToken(pappl_client_t* client, char* buffer, size_t bufsize) {
  if (buffer == nullptr || bufsize < 65 || formToken == nullptr) return nullptr;
  formToken(client, buffer, bufsize);
  return buffer;
}
