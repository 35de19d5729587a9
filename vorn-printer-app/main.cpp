// vorn-printer-app: an IPP Everywhere printer application for the receipt printer, on PAPPL, with
// the filters' raster encoder and printer commands.
#include <pappl/pappl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers.h"
#include "print_job.h"

namespace {

constexpr char kName[] = "vorn-printer-app";

pappl_loglevel_t LogLevel(const char* word) {
  static const char* const kWords[] = {"debug", "info", "warn", "error", "fatal"};
  for (int i = 0; i < 5; i++)
    if (word != nullptr && strcmp(word, kWords[i]) == 0) return static_cast<pappl_loglevel_t>(i);
  return PAPPL_LOGLEVEL_WARN;
}

// The system from the standard -o options: server-name (the address to listen on, all when not
// given), server-port, spool-directory, log-file, log-level, and server-options=no-tls. The
// private server that a subcommand starts when none runs listens on the local socket alone.
pappl_system_t* CreateSystem(int count, cups_option_t* options, void*) {
  const char* port = cupsGetOption("server-port", count, options);
  const char* spool = cupsGetOption("spool-directory", count, options);
  const char* log = cupsGetOption("log-file", count, options);
  const char* host = cupsGetOption("server-name", count, options);
  const char* serverOptions = cupsGetOption("server-options", count, options);
  int systemOptions =
      PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG;
  if (serverOptions != nullptr && strstr(serverOptions, "no-tls") != nullptr)
    systemOptions |= PAPPL_SOPTIONS_NO_TLS;
  pappl_system_t* system =
      papplSystemCreate(static_cast<pappl_soptions_t>(systemOptions), kName,
                        port ? atoi(port) : 8000, "_print,_universal", spool, log ? log : "-",
                        LogLevel(cupsGetOption("log-level", count, options)), nullptr, false);
  if (system == nullptr) return nullptr;
  if (cupsGetOption("private-server", count, options) == nullptr)
    papplSystemAddListeners(system, host);
  papplSystemSetPrinterDrivers(system, 2, kDrivers, nullptr, nullptr, FillDriver, nullptr);
  papplSystemAddMIMEFilter(system, "text/plain", kEscPosFormat, PrintText, nullptr);
  papplSystemSetMIMECallback(system, TypeDocument, nullptr);
  papplSystemSetFooterHTML(system, "Vorn receipt printers");
  static std::string state;
  const char* home = getenv("HOME");
  const std::string folder = spool ? spool : getuid() == 0 ? "/var/lib" : home ? home : "/tmp";
  state = folder + "/" + (spool || getuid() == 0 ? "" : ".") + kName + ".state";
  SetSelfTestPageFolder(folder.c_str());
  papplSystemLoadState(system, state.c_str());
  papplSystemSetSaveCallback(
      system,
      [](pappl_system_t* saved, void* path) {
        return papplSystemSaveState(saved, static_cast<const char*>(path));
      },
      state.data());
  return system;
}

}  // namespace

int main(int argc, char* argv[]) {
  return papplMainloop(argc, argv, "1.0.0", nullptr, 2, kDrivers, nullptr, FillDriver, nullptr,
                       nullptr, CreateSystem, nullptr, nullptr);
}
