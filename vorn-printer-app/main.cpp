// vorn-printer-app: an IPP Everywhere printer application for the receipt printer, on PAPPL, with
// the filters' raster encoder and printer commands.
#include <fcntl.h>
#include <pappl/pappl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "access.h"
#include "command_line.h"
#include "app_job.h"
#include "document_caps.h"
#include "document_type.h"
#include "drivers.h"
#include "framed_job.h"
#include "guest_jobs.h"
#include "image_job.h"
#include "kept_receipts.h"
#include "pappl13/copies_flag.h"
#include "pappl13/device_id_option.h"
#include "pappl13/device_schemes.h"
#include "pappl13/form_token.h"
#include "pappl13/formatless_jobs.h"
#include "pappl13/job_order.h"
#include "pappl13/local_socket.h"
#include "pappl13/log_rotation.h"
#include "pappl13/offline_report.h"
#include "pappl13/printer_home.h"
#include "pappl13/quick_stop.h"
#include "pappl13/requeue_on_load.h"
#include "pappl13/completed_jobs.h"
#include "pappl13/whole_state.h"
#include "preview_scheme.h"
#include "raster_file_job.h"
#include "raw_port.h"
#include "serial_scheme.h"
#include "status_page.h"
#include "status_watch.h"
#include "web_session.h"

namespace {

constexpr char kName[] = "vorn-printer-app";
const char* programName = kName;  // PAPPL names the local socket after the program
bool listingDrivers = false;       // the subcommand is `drivers`

pappl_loglevel_t LogLevel(const char* word) {
  static const char* const kWords[] = {"debug", "info", "warn", "error", "fatal"};
  for (int i = 0; i < 5; i++)
    if (word != nullptr && strcmp(word, kWords[i]) == 0) return static_cast<pappl_loglevel_t>(i);
  return PAPPL_LOGLEVEL_WARN;
}

struct Paths {
  std::string spool, state, socket;
};

// Root keeps jobs in /var/spool and the printers in /var/lib; anyone else in their home. Jobs
// outlive the process, so that a queued job prints after a restart.
Paths PathsFor(const char* spool) {
  Paths paths;
  const char* home = getenv("HOME");
  const std::string own = home ? home : "/tmp";
  const bool root = getuid() == 0;
  paths.spool = spool  ? spool
                : root ? std::string("/var/spool/") + kName
                       : own + "/." + kName + ".d";
  paths.state = spool  ? paths.spool + "/" + kName + ".state"
                : root ? std::string("/var/lib/") + kName + ".state"
                       : own + "/." + kName + ".state";
  paths.socket = root ? std::string("/run/") + programName + ".sock"
                      : std::string(papplGetTempDir()) + "/" + programName +
                            std::to_string(getuid()) + ".sock";
  return paths;
}

// One server on a state file and one on a socket: a lock beside each, held while the process
// lives. False, with the message, when another server holds one.
bool OnlyServer(const Paths& paths) {
  for (const std::string* path : {&paths.state, &paths.socket}) {
    const std::string name = *path + ".lock";
    const int lock = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0) continue;  // kept open until the exit
    if (lock >= 0 && errno == EWOULDBLOCK)
      fprintf(stderr, "%s: Another server is running on %s; stop it first.\n", programName,
              path->c_str());
    else
      fprintf(stderr, "%s: Unable to lock %s: %s\n", programName, name.c_str(), strerror(errno));
    return false;
  }
  return true;
}

const char* Option(int count, cups_option_t* options, const char* name, const char* otherwise) {
  const char* value = cupsGetOption(name, count, options);
  return value ? value : otherwise;
}

// The system of the drivers subcommand, which only lists them and their auto-add choice: no
// listener, lock, state or spool folder of the server's, so that it works while a server runs and
// whatever holds the server's port.
pappl_system_t* DriversOnly(int count, cups_option_t* options) {
  pappl_system_t* system =
      papplSystemCreate(PAPPL_SOPTIONS_NONE, kName, 0, nullptr, papplGetTempDir(), "-",
                        LogLevel(cupsGetOption("log-level", count, options)), nullptr, false);
  if (system != nullptr)
    papplSystemSetPrinterDrivers(system, DriverCount(), Drivers(), DriverForDevice, nullptr,
                                 FillDriver, nullptr);
  return system;
}

// The system from the -o options: server-name (the address to listen on: localhost unless given,
// * for every address), server-port, spool-directory, log-file, log-level,
// server-options=no-tls, admin-group, auth-service, drawer-clients, paper-poll,
// held-job-expiry (seconds before a guest's held job is cancelled) and keep-receipts (the last N
// receipts of each printer kept as pictures for its Receipts page). The private
// server that a subcommand starts when none runs listens on the local socket alone.
pappl_system_t* CreateSystem(int count, cups_option_t* options, void*) {
  if (listingDrivers) return DriversOnly(count, options);
  static Paths paths;
  paths = PathsFor(cupsGetOption("spool-directory", count, options));
  // Job names and owners are for root and the admin group: whatever the server writes is its own,
  // and what an earlier version left open is closed.
  umask(077);
  mkdir(paths.spool.c_str(), 0700);
  chmod(paths.spool.c_str(), 0700);
  if (!OnlyServer(paths)) return nullptr;
  chmod(paths.state.c_str(), 0600);
  const char* serverOptions = cupsGetOption("server-options", count, options);
  int systemOptions =
      PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG;
  if (serverOptions != nullptr && strstr(serverOptions, "no-tls") != nullptr)
    systemOptions |= PAPPL_SOPTIONS_NO_TLS;
  if (strcmp(Option(count, options, "log-file", "-"), "-") == 0) KeepStandardErrorFromRotation();
  pappl_system_t* system =
      papplSystemCreate(static_cast<pappl_soptions_t>(systemOptions), kName,
                        atoi(Option(count, options, "server-port", "8000")), "_print,_universal",
                        paths.spool.c_str(), Option(count, options, "log-file", "-"),
                        LogLevel(cupsGetOption("log-level", count, options)), nullptr, false);
  if (system == nullptr) return nullptr;
  StopQuickly(system, paths.socket.c_str(), JobsPrinting);  // before any thread starts
  const bool listens = cupsGetOption("private-server", count, options) == nullptr;
  if (listens) papplSystemAddListeners(system, Option(count, options, "server-name", "localhost"));
  papplSystemSetEventCallback(
      system,
      [](pappl_system_t* of, pappl_printer_t* printer, pappl_job_t* job, pappl_event_t event,
         void* data) {
        ForgetDeletedPrinter(of, printer, job, event, data);
        KeepReceiptOnCompletion(printer, job, event);
      },
      nullptr);
  SetKeptReceipts(atoi(Option(count, options, "keep-receipts", "0")));
  papplSystemSetAdminGroup(system, Option(count, options, "admin-group", "lpadmin"));
  SetUpAccess(system, {Option(count, options, "auth-service", kName),
                       Option(count, options, "drawer-clients", "")});
  SetPaperPollSeconds(atoi(Option(count, options, "paper-poll", "30")));
  SetStateReasonsHook(AppStatusReasons);
  ExpireGuestHeldJobs(system, atoi(Option(count, options, "held-job-expiry", "300")));
  papplSystemSetPrinterDrivers(
      system, DriverCount(), Drivers(), DriverForDevice,
      [](pappl_printer_t* printer, void* data) {
        GuardPrinterHome(printer, data);
        AddReceiptsPage(printer);
        AddStatusPage(printer);
      },
      FillDriver, paths.spool.data());
  papplSystemAddMIMEFilter(system, "text/plain", kEscPosFormat, PrintText, nullptr);
  papplSystemAddMIMEFilter(system, "image/png", kEscPosFormat, PrintImageJob, nullptr);
  papplSystemAddMIMEFilter(system, "image/jpeg", kEscPosFormat, PrintImageJob, nullptr);
  // Spooled by the app (client_stalls.h), where PAPPL would print them while they arrive.
  papplSystemAddMIMEFilter(system, "image/pwg-raster", kEscPosFormat, PrintRasterFile, nullptr);
  papplSystemAddMIMEFilter(system, "image/urf", kEscPosFormat, PrintRasterFile, nullptr);
  papplSystemSetMIMECallback(system, TypeDocument, nullptr);
  SetDocumentRoom(RoomForDocument);
  papplSystemSetFooterHTML(system, "Vorn receipt printers");
  GiveFormatlessJobsAFormat(paths.state.c_str());
  SetStatePath(system, paths.state.c_str(), paths.spool.c_str());
  LoadState(system, paths.state.c_str());
  papplSystemSetSaveCallback(system, SaveStateWhole, nullptr);
  ForgetCompletedJobsPromptly(system);
  // The private server that a subcommand starts listens on the local socket alone: no raw port.
  if (listens)
    StartRawPorts(system, Option(count, options, "server-name", "localhost"), paths.spool,
                  Option(count, options, "drawer-clients", ""));
  return system;
}

}  // namespace

int main(int argc, char* argv[]) {
  signal(SIGPIPE, SIG_IGN);  // PAPPL writes to a printer's socket with write(): a lost link fails
  const char* slash = strrchr(argv[0], '/');
  programName = slash ? slash + 1 : argv[0];
  AddDeviceSchemes([] {
    AddSerialScheme();
    AddPreviewScheme();
  });
  // PAPPL 1.3's workarounds (pappl13/) wired to the app's rules.
  GuardLocalSocket({ProtectLocalSocket, AuthorizeClient});
  UseFormTokens(FormToken);
  OrderJobs(WatchPrinter);
  std::vector<std::string> words = WithCopiesOption(argc, argv);
  QuoteDeviceIdOption(words);
  if (const int status = RunOwnSubcommand(programName, words); status >= 0) return status;
  listingDrivers = ListsDrivers(words);
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  const int status = papplMainloop(argc, args.data(), VORN_VERSION, nullptr, DriverCount(),
                                   Drivers(), DriverForDevice, FillDriver, nullptr, nullptr, CreateSystem,
                                   nullptr, nullptr);
  return AfterSubcommand(programName, words, status);
}
