// Answers that no cache keeps.
#include "no_store.h"

#include <string>

#include "next_symbol.h"

// libcups 2.4 has no field for Cache-Control, and writes each field's value as it is: the line goes
// after the Server field that PAPPL sets on every answer (never a client's words).
extern "C" int httpWriteResponse(http_t* http, http_status_t status) {
  using Write = int (*)(http_t*, http_status_t);
  static const auto cupsOwn = NextSymbol<Write>("httpWriteResponse");
  const char* server = httpGetField(http, HTTP_FIELD_SERVER);
  const std::string value = std::string(server != nullptr && *server ? server : "CUPS/2.4") +
                            "\r\nCache-Control: no-store";
  httpSetField(http, HTTP_FIELD_SERVER, value.c_str());
  return cupsOwn(http, status);
}
