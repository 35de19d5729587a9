// Guests' jobs: the owner name that ties a guest to its jobs across connections, and the bound and
// expiry of their held jobs.
#include "guest_jobs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

std::atomic<int> expirySeconds{300};

// The address that a guest's owner name ends in, or nullptr for any other owner.
const char* GuestAddressOf(const char* owner) {
  const char* at = owner != nullptr ? strrchr(owner, '@') : nullptr;
  if (at == nullptr) return nullptr;
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, at + 1, address) == 1 || inet_pton(AF_INET6, at + 1, address) == 1
             ? at + 1
             : nullptr;
}

struct HeldCount {
  const char* address;  // the asking guest's
  int fromAddress = 0, inAll = 0;
  int waitingFromAddress = 0, waitingInAll = 0;  // held or pending
};

void CountHeldJob(pappl_job_t* job, void* data) {
  auto* count = static_cast<HeldCount*>(data);
  const ipp_jstate_t state = papplJobGetState(job);
  if (state != IPP_JSTATE_HELD && state != IPP_JSTATE_PENDING) return;
  const char* address = GuestAddressOf(papplJobGetUsername(job));
  if (address == nullptr) return;
  const bool own = strcmp(address, count->address) == 0;
  count->waitingInAll++;
  count->waitingFromAddress += own;
  if (state != IPP_JSTATE_HELD) return;
  count->inAll++;
  count->fromAddress += own;
}

void CountPrintersHeldJobs(pappl_printer_t* printer, void* data) {
  papplPrinterIterateActiveJobs(printer, CountHeldJob, data, 1, 0);
}

// Jobs are cancelled outside the printer's job list, which its iteration holds.
struct Expired {
  time_t before;  // made before this
  int ids[64];
  int count = 0;
};

void FindExpiredJob(pappl_job_t* job, void* data) {
  auto* expired = static_cast<Expired*>(data);
  if (expired->count < 64 && papplJobGetState(job) == IPP_JSTATE_HELD &&
      papplJobGetTimeCreated(job) < expired->before &&
      GuestAddressOf(papplJobGetUsername(job)) != nullptr)
    expired->ids[expired->count++] = papplJobGetID(job);
}

void ExpirePrintersJobs(pappl_printer_t* printer, void*) {
  Expired expired;
  expired.before = time(nullptr) - expirySeconds;
  papplPrinterIterateActiveJobs(printer, FindExpiredJob, &expired, 1, 0);
  for (int i = 0; i < expired.count; i++) {
    pappl_job_t* job = papplPrinterFindJob(printer, expired.ids[i]);
    // One whose document is arriving ends cancelled once it has; it is asked only once.
    if (job == nullptr || papplJobGetState(job) != IPP_JSTATE_HELD || papplJobIsCanceled(job))
      continue;
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Held for %d seconds without a login: cancelled.",
                expirySeconds.load());
    papplJobSetMessage(job, "Held for %d seconds without a login: cancelled.",
                       expirySeconds.load());
    papplJobCancel(job);
  }
}

// One pass at a time: PAPPL files a job that is cancelled twice among the completed ones twice.
void ExpireNow(pappl_system_t* system) {
  static std::mutex passing;
  const std::lock_guard<std::mutex> one(passing);
  papplSystemIteratePrinters(system, ExpirePrintersJobs, nullptr);
}

}  // namespace

bool PeerAddress(pappl_client_t* client, char* buffer, size_t size) {
  return SocketPeerAddress(httpGetFd(papplClientGetHTTP(client)), buffer, size);
}

bool SocketPeerAddress(int fd, char* buffer, size_t size) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.ss_family == AF_INET)
    return inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(peer).sin_addr, buffer,
                     static_cast<socklen_t>(size)) != nullptr;
  if (peer.ss_family != AF_INET6) return false;
  const in6_addr& address = reinterpret_cast<sockaddr_in6&>(peer).sin6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&address))
    return inet_ntop(AF_INET, address.s6_addr + 12, buffer, static_cast<socklen_t>(size)) !=
           nullptr;
  return inet_ntop(AF_INET6, &address, buffer, static_cast<socklen_t>(size)) != nullptr;
}

const char* GuestName(pappl_client_t* client, char* buffer, size_t size) {
  char address[INET6_ADDRSTRLEN] = "unknown";
  PeerAddress(client, address, sizeof address);
  const char* given = ippGetString(
      ippFindAttribute(papplClientGetRequest(client), "requesting-user-name", IPP_TAG_NAME), 0,
      nullptr);
  // A plain name: whatever else it holds becomes '_', so that it never reads as another address.
  char name[33] = "guest";
  if (given != nullptr && *given != '\0') {
    size_t length = 0;
    for (; given[length] != '\0' && length < sizeof name - 1; length++) {
      const char c = given[length];
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
      name[length] = plain ? c : '_';
    }
    name[length] = '\0';
  }
  snprintf(buffer, size, "%s@%s", name, address);
  return buffer;
}

bool GuestMayHoldAnotherJob(pappl_client_t* client, const char* guestName) {
  const ipp_op_t operation = papplClientGetOperation(client);
  if (operation != IPP_OP_PRINT_JOB && operation != IPP_OP_CREATE_JOB &&
      operation != IPP_OP_HOLD_JOB)
    return true;
  pappl_system_t* system = papplClientGetSystem(client);
  ExpireNow(system);
  HeldCount count;
  count.address = GuestAddressOf(guestName);
  if (count.address == nullptr) return false;
  papplSystemIteratePrinters(system, CountPrintersHeldJobs, &count);
  if (count.fromAddress < kGuestHeldPerAddress && count.inAll < kGuestHeldInAll &&
      count.waitingFromAddress < kGuestWaitingPerAddress && count.waitingInAll < kGuestWaitingInAll)
    return true;
  papplLogClient(client, PAPPL_LOGLEVEL_WARN,
                 "Refused a job of %s: %d held and %d waiting jobs from its address, %d held and "
                 "%d waiting from all guests.",
                 guestName, count.fromAddress, count.waitingFromAddress, count.inAll,
                 count.waitingInAll);
  return false;
}

bool GuestMayQueueAnotherJob(pappl_system_t* system, const char* guestName) {
  HeldCount count;
  count.address = GuestAddressOf(guestName);
  if (count.address == nullptr) return false;
  papplSystemIteratePrinters(system, CountPrintersHeldJobs, &count);
  return count.waitingFromAddress < kGuestWaitingPerAddress &&
         count.waitingInAll < kGuestWaitingInAll;
}

void ExpireGuestHeldJobs(pappl_system_t* system, int seconds) {
  expirySeconds = seconds > 0 ? seconds : 1;
  papplSystemAddTimerCallback(
      system, time(nullptr), expirySeconds < 10 ? 1 : 5,
      [](pappl_system_t* running, void*) {
        ExpireNow(running);
        return true;
      },
      nullptr);
}

