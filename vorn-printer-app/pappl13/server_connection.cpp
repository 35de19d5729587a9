// PAPPL's connection to its running server, for the app's own subcommands.
#include "server_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
// PAPPL 1.3's command-line plumbing, exported by libpappl, not declared.
http_t* _papplMainloopConnect(const char* base_name, bool auto_start);
char* _papplMainloopGetDefaultPrinter(http_t* http, char* buffer, size_t bufsize);
void _papplMainloopAddPrinterURI(ipp_t* request, const char* printer_name, char* resource,
                                 size_t rsize);
char* _papplMainloopGetServerPath(const char* base_name, uid_t uid, char* buffer, size_t bufsize);
}

namespace {

// A connection to the local socket of `uid`'s server: 0, or the errno of the refusal.
int SocketRefusal(const char* program, uid_t uid) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  _papplMainloopGetServerPath(program, uid, address.sun_path, sizeof address.sun_path);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // Connecting is only a probe and sends nothing. errno is taken here because close may change it.
  const int refused =
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  close(fd);
  return refused;
}

}  // namespace

// The user's own server is tried first: if it accepts, nothing is refused. Otherwise only a
// permission error from root's socket counts as a refusal; a missing socket or one with no
// listener gives another errno, and the caller goes on to its usual connection. Root is left out,
// as both probes would go to the same socket.
bool RefusedByServer(const char* program) {
  if (getuid() == 0 || SocketRefusal(program, getuid()) == 0) return false;
  const int refused = SocketRefusal(program, 0);
  if (refused != EACCES && refused != EPERM) return false;
  fprintf(stderr,
          "%s: The server refused the connection: its local socket is for root and the members of "
          "the admin group.\n",
          program);
  return true;
}

// The refusal is checked first so that each failure prints just one message.
http_t* ConnectToServer(const char* program) {
  if (RefusedByServer(program)) return nullptr;
  http_t* http = _papplMainloopConnect(program, false);
  if (http == nullptr) fprintf(stderr, "%s: The server is not running.\n", program);
  return http;
}

// The result points into `words` and lasts only while that vector is unchanged. A flag that is the
// last word has no value and gives nullptr.
const char* FlagValue(const std::vector<std::string>& words, const char* flag) {
  for (size_t i = 2; i + 1 < words.size(); i++)
    if (words[i] == flag) return words[i + 1].c_str();
  return nullptr;
}

bool PrinterName(const std::vector<std::string>& words, http_t* http, char (&name)[256]) {
  const char* given = FlagValue(words, "-d");
  if (given != nullptr) {
    // A name longer than 255 characters is cut to fit, with its terminator.
    snprintf(name, sizeof name, "%s", given);
    return true;
  }
  return _papplMainloopGetDefaultPrinter(http, name, sizeof name) != nullptr;
}

// cupsDoRequest frees the request; the response is the caller's to delete, and is nullptr when no
// answer came.
ipp_t* PrinterAttributes(http_t* http, const char* printer, const std::vector<const char*>& names,
                         char (&resource)[1024]) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  // Fills `resource`, the path the request is posted to below, so it comes before the send.
  _papplMainloopAddPrinterURI(request, printer, resource, sizeof resource);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(names.size()), nullptr, names.data());
  return cupsDoRequest(http, request, resource);
}

http_status_t Exchange(http_t* http, bool post, const char* path, const std::string& form,
                       std::string& body) {
  // Waits up to 30000 ms for the new connection.
  if (httpReconnect2(http, 30000, nullptr) != 0) return HTTP_STATUS_ERROR;
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_HOST, "localhost");
  if (post) {
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
    // The length is a header field, so it is set before httpPost sends the headers.
    httpSetLength(http, form.size());
    if (httpPost(http, path) != 0 || httpWrite2(http, form.data(), form.size()) < 0)
      return HTTP_STATUS_ERROR;
  } else if (httpGet(http, path) != 0) {
    return HTTP_STATUS_ERROR;
  }
  http_status_t status;
  // An interim 100 Continue is passed over until the final status arrives.
  while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
  }
  char buffer[8192];
  ssize_t got;
  while ((got = httpRead2(http, buffer, sizeof buffer)) > 0) body.append(buffer, size_t(got));
  return status;
}

