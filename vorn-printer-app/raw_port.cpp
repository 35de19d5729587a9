// The printers' raw ports: one thread, poll() over every listener and connection.
#include "raw_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document_type.h"
#include "guest_jobs.h"
#include "job_settings.h"
#include "pappl13/job_with_file.h"
#include "request_rules.h"
#include "status_requests.h"
#include "status_watch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kReadSize = 16384;
constexpr char kJobName[] = "Raw port job";  // PAPPL keeps the pointer

struct Listener {
  int fd;
  std::string printer;  // the printer's name
  int port;
};

struct Connection {
  int fd;
  std::string printer;
  std::string address;
  StatusRequestSplit split;
  FILE* spool = nullptr;  // the job so far
  std::string spoolPath;
  long bytes = 0;
  bool tooLong = false;    // past kRawJobBytes
  bool unspooled = false;  // the spool file failed
  Clock::time_point lastByte = Clock::now();
};

struct RawPorts {
  pappl_system_t* system;
  std::string listenName;
  std::string spoolFolder;
  std::string drawerClients;
  std::vector<Listener> listeners;
  std::vector<Connection> connections;
  std::set<std::string> failed;  // NAME:PORT that would not bind, said once
  unsigned serial = 0;
};

struct Found {
  const char* name;
  pappl_printer_t* printer;
};

pappl_printer_t* FindPrinter(pappl_system_t* system, const std::string& name) {
  Found found{name.c_str(), nullptr};
  papplSystemIteratePrinters(
      system,
      [](pappl_printer_t* printer, void* data) {
        auto* look = static_cast<Found*>(data);
        if (strcmp(papplPrinterGetName(printer), look->name) == 0) look->printer = printer;
      },
      &found);
  return found.printer;
}

// The port each printer asks for, by name.
std::map<std::string, int> WantedPorts(pappl_system_t* system) {
  std::map<std::string, int> wanted;
  papplSystemIteratePrinters(
      system,
      [](pappl_printer_t* printer, void* data) {
        ipp_t* attributes = papplPrinterGetDriverAttributes(printer);
        const int port = ippGetInteger(
            ippFindAttribute(attributes, (std::string(kRawPort) + "-default").c_str(),
                             IPP_TAG_INTEGER),
            0);
        ippDelete(attributes);
        if (port > 0 && port < 65536) {
          (*static_cast<std::map<std::string, int>*>(data))[papplPrinterGetName(printer)] = port;
          WatchPrinter(printer);  // the answers come from its latest status
        }
      },
      &wanted);
  return wanted;
}

// The addresses that PAPPL's IPP listeners take for `name` (system-accessors.c, add_listeners):
// libcups's list for the name in `family`, every address for "*".
std::vector<sockaddr_storage> ListenAddresses(const std::string& name, int family, int port) {
  std::vector<sockaddr_storage> addresses;
  const std::string service = std::to_string(port);
  const bool any = name.empty() || name == "*";
  http_addrlist_t* list = httpAddrGetList(any ? nullptr : name.c_str(), family, service.c_str());
  for (http_addrlist_t* at = list; at != nullptr; at = at->next) {
    sockaddr_storage address{};
    memcpy(&address, &at->addr, std::min(sizeof address, static_cast<size_t>(httpAddrLength(&at->addr))));
    addresses.push_back(address);
  }
  httpAddrFreeList(list);
  return addresses;
}

int Listen(const sockaddr_storage& address) {
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (address.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  const socklen_t length =
      address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      listen(fd, kRawConnections) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Listeners for the printers that ask for a port, none for those that no longer do.
void MatchListeners(RawPorts& ports) {
  const std::map<std::string, int> wanted = WantedPorts(ports.system);
  for (size_t i = 0; i < ports.listeners.size();) {
    const auto want = wanted.find(ports.listeners[i].printer);
    if (want != wanted.end() && want->second == ports.listeners[i].port) {
      i++;
      continue;
    }
    close(ports.listeners[i].fd);
    ports.listeners.erase(ports.listeners.begin() + static_cast<long>(i));
  }
  for (const auto& [printer, port] : wanted) {
    bool open = false;
    for (const Listener& listener : ports.listeners)
      open |= listener.printer == printer && listener.port == port;
    if (open) continue;
    // As PAPPL: an address gives that family alone; a name IPv4, else IPv6.
    const std::string& name = ports.listenName;
    const bool digits = !name.empty() && isdigit(static_cast<unsigned char>(name[0]));
    const bool bracketed = !name.empty() && name[0] == '[';
    bool listening = false;
    for (const int family : {AF_INET, AF_INET6}) {
      if (listening || (digits && family != AF_INET) || (bracketed && family != AF_INET6)) continue;
      for (const sockaddr_storage& address : ListenAddresses(name, family, port)) {
        const int fd = Listen(address);
        if (fd >= 0) ports.listeners.push_back({fd, printer, port});
        listening |= fd >= 0;
      }
    }
    const std::string key = printer + ":" + std::to_string(port);
    if (listening) {
      ports.failed.erase(key);
      papplLog(ports.system, PAPPL_LOGLEVEL_INFO, "Printer \"%s\" takes raw jobs on port %d.",
               printer.c_str(), port);
    } else if (ports.failed.insert(key).second) {
      papplLog(ports.system, PAPPL_LOGLEVEL_ERROR,
               "Printer \"%s\" cannot take raw jobs on port %d: %s", printer.c_str(), port,
               strerror(errno));
    }
  }
}

size_t ConnectionsOf(const RawPorts& ports, const std::string& printer) {
  size_t count = 0;
  for (const Connection& connection : ports.connections) count += connection.printer == printer;
  return count;
}

// The connection's job file, opened at its first byte.
bool OpenSpool(RawPorts& ports, Connection& connection) {
  if (connection.spool != nullptr) return true;
  connection.spoolPath = ports.spoolFolder + "/raw-" + std::to_string(getpid()) + "-" +
                         std::to_string(++ports.serial) + ".part";
  connection.spool = fopen(connection.spoolPath.c_str(), "wbx");
  return connection.spool != nullptr;
}

// Past the bound the bytes are counted and dropped: the job is whole or nothing of it prints.
void Append(RawPorts& ports, Connection& connection, const unsigned char* bytes, size_t count) {
  if (count == 0) return;
  connection.bytes += static_cast<long>(count);
  if (!OpenSpool(ports, connection)) {
    connection.unspooled = true;
    return;
  }
  if (connection.bytes > kRawJobBytes) connection.tooLong = true;
  if (!connection.tooLong && !connection.unspooled &&
      fwrite(bytes, 1, count, connection.spool) != count)
    connection.unspooled = true;
}

// The job so far, queued as a guest's of the peer's address: not for a connection that sent
// status requests alone. One longer than the bound is queued empty, to end aborted saying why.
void EndJob(RawPorts& ports, Connection& connection) {
  unsigned char held[2];
  Append(ports, connection, held, FinishStatusRequests(connection.split, held));
  const bool opened = connection.spool != nullptr;
  const bool written = opened && fclose(connection.spool) == 0 && !connection.unspooled;
  connection.spool = nullptr;
  pappl_printer_t* printer = FindPrinter(ports.system, connection.printer);
  if (!opened && !connection.unspooled) {
    // nothing but status requests
  } else if (!written || printer == nullptr) {
    papplLog(ports.system, PAPPL_LOGLEVEL_ERROR, "Raw job from %s to \"%s\" not printed: %s.",
             connection.address.c_str(), connection.printer.c_str(),
             printer == nullptr ? "the printer is gone" : "it could not be spooled");
    if (opened) unlink(connection.spoolPath.c_str());
  } else {
    ipp_t* attributes = ippNew();
    ippAddString(attributes, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, kJobName);
    MarkGuestJob(attributes, connection.address.c_str(), ports.drawerClients);
    char tooLong[128];
    snprintf(tooLong, sizeof tooLong,
             "The raw job is longer than %ld MiB: it was cut off and nothing was printed.",
             kRawJobBytes >> 20);
    const std::string owner = std::string(kRawOwner) + "@" + connection.address;
    pappl_job_t* job =
        SubmitJobWithFile(printer, owner.c_str(), kEscPosFormat, kJobName, attributes,
                          connection.spoolPath.c_str(), connection.tooLong ? tooLong : nullptr);
    ippDelete(attributes);
    if (job == nullptr)
      papplLog(ports.system, PAPPL_LOGLEVEL_ERROR, "Raw job from %s to \"%s\" refused.",
               connection.address.c_str(), connection.printer.c_str());
    else
      papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Raw job of %ld bytes from %s.", connection.bytes,
                  owner.c_str());
  }
  connection.bytes = 0;
  connection.tooLong = false;
  connection.unspooled = false;
}

// The answer to each status request, at once, from what the printer last said; one that cannot be
// reached is offline.
void Answer(RawPorts& ports, const Connection& connection, const unsigned char* queries,
            size_t count) {
  if (count == 0) return;
  pappl_printer_t* printer = FindPrinter(ports.system, connection.printer);
  PrinterStatus status = printer != nullptr ? LatestStatus(printer) : PrinterStatus{};
  if (printer == nullptr || (papplPrinterGetReasons(printer) & PAPPL_PREASON_OFFLINE)) {
    status.known |= kOffline;
    status.holds |= kOffline;
  }
  unsigned char answers[kReadSize / 3 + 1];
  for (size_t i = 0; i < count; i++) answers[i] = StatusAnswer(status, queries[i]);
  // A client that reads none of its answers loses them, as with a printer's full buffer.
  (void)send(connection.fd, answers, count, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// False once the connection has ended.
bool ReadFrom(RawPorts& ports, Connection& connection) {
  unsigned char bytes[kReadSize], job[kReadSize + 2], queries[kReadSize / 3 + 1];
  const ssize_t got = recv(connection.fd, bytes, sizeof bytes, MSG_DONTWAIT);
  if (got < 0) return errno == EAGAIN || errno == EINTR;
  if (got == 0) return false;
  connection.lastByte = Clock::now();
  size_t count = 0;
  const size_t kept = SplitStatusRequests(connection.split, bytes, static_cast<size_t>(got), job,
                                          queries, count);
  Answer(ports, connection, queries, count);
  Append(ports, connection, job, kept);
  return true;
}

void Accept(RawPorts& ports, const Listener& listener) {
  const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  Connection connection;
  connection.fd = fd;
  connection.printer = listener.printer;
  char address[INET6_ADDRSTRLEN] = "unknown";
  SocketPeerAddress(fd, address, sizeof address);
  connection.address = address;
  // A guest's queue stays as short here as over IPP: while its address has as many jobs waiting
  // as a guest may, its connection is closed at once, as a busy printer's would be refused.
  if (!GuestMayQueueAnotherJob(ports.system, (std::string(kRawOwner) + "@" + address).c_str())) {
    papplLog(ports.system, PAPPL_LOGLEVEL_WARN,
             "Refused a raw connection from %s to \"%s\": its address has %d jobs waiting.",
             address, listener.printer.c_str(), kGuestWaitingPerAddress);
    close(fd);
    return;
  }
  ports.connections.push_back(connection);
}

void Serve(RawPorts* ports) {
  sigset_t stopSignals;  // the server's stop is the main loop's to take
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  auto nextLook = Clock::now();
  for (;;) {
    if (Clock::now() >= nextLook) {
      MatchListeners(*ports);
      nextLook = Clock::now() + std::chrono::seconds(1);
    }
    std::vector<pollfd> fds;
    std::vector<size_t> accepting;  // the listeners polled, by index
    for (size_t i = 0; i < ports->listeners.size(); i++) {
      if (ConnectionsOf(*ports, ports->listeners[i].printer) >= static_cast<size_t>(kRawConnections))
        continue;
      fds.push_back({ports->listeners[i].fd, POLLIN, 0});
      accepting.push_back(i);
    }
    for (const Connection& connection : ports->connections)
      fds.push_back({connection.fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 250);
    const size_t listening = accepting.size();
    std::vector<bool> ended(ports->connections.size(), false);
    for (size_t i = 0; i < ports->connections.size(); i++)
      if (fds[listening + i].revents != 0) ended[i] = !ReadFrom(*ports, ports->connections[i]);
    const auto now = Clock::now();
    for (size_t i = ports->connections.size(); i-- > 0;) {
      Connection& connection = ports->connections[i];
      const auto quiet = now - connection.lastByte;
      const bool pending = connection.spool != nullptr || connection.split.heldCount > 0;
      if (ended[i] || (pending && quiet >= std::chrono::seconds(kRawQuietSeconds)))
        EndJob(*ports, connection);
      if (ended[i] || (!pending && quiet >= std::chrono::seconds(kRawIdleSeconds))) {
        close(connection.fd);
        ports->connections.erase(ports->connections.begin() + static_cast<long>(i));
      }
    }
    for (size_t i = 0; i < listening; i++)
      if (fds[i].revents & POLLIN) Accept(*ports, ports->listeners[accepting[i]]);
  }
}

}  // namespace

void StartRawPorts(pappl_system_t* system, const std::string& listenName,
                   const std::string& spoolFolder, const std::string& drawerClients) {
  // Streams that an earlier process was still receiving: their clients were told nothing, as a
  // printer switched off tells them nothing, and no job holds them.
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(spoolFolder, failed)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("raw-", 0) == 0 && name.size() > 5 && name.ends_with(".part"))
      std::filesystem::remove(entry.path(), failed);
  }
  auto* ports = new RawPorts{system, listenName, spoolFolder, drawerClients, {}, {}, {}, 0};
  std::thread(Serve, ports).detach();  // for the server's life
}
