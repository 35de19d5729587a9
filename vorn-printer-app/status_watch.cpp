// The printer's whole status, asked on a thread of its own while the printer is idle and on the
// job's connection before a job, and its answers and the printer's reachability as
// printer-state-reasons.
#include "status_watch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "device_answer.h"
#include "printer_status.h"

namespace {

// Many network receipt printers serve one connection at a time: an idle printer is asked seldom.
std::atomic<int> askEverySeconds{30};
constexpr auto kSilentBackOff = std::chrono::seconds(60);  // after a printer that did not answer
constexpr double kIdleAnswerSeconds = 2.0;  // the idle question delays nothing: it may wait longer
// The states that PAPPL has a reason of its own for; the others are the app's (AppReasons).
constexpr pappl_preason_t kStatusBits = static_cast<pappl_preason_t>(
    PAPPL_PREASON_MEDIA_LOW | PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_NEEDED |
    PAPPL_PREASON_COVER_OPEN | PAPPL_PREASON_OTHER);
struct PapplReason {
  const char* keyword;
  pappl_preason_t bit;
};
constexpr PapplReason kPapplReasons[] = {
    {"media-empty", PAPPL_PREASON_MEDIA_EMPTY},
    {"media-low", PAPPL_PREASON_MEDIA_LOW},
    {"cover-open", PAPPL_PREASON_COVER_OPEN},
    {"other", PAPPL_PREASON_OTHER},
    {"offline-report", PAPPL_PREASON_OFFLINE},  // with the link's own, below
};

const PapplReason* PapplReasonFor(const char* keyword) {
  for (const PapplReason& reason : kPapplReasons)
    if (strcmp(reason.keyword, keyword) == 0) return &reason;
  return nullptr;
}

// An idle query's outcome: the printer was busy with a job (ask later), could not be reached, did
// not answer, or answered.
enum class Asked { Busy, Unreachable, Silent, Answered };

// What the printer last said, shared by the watch, the jobs and the requests: one 64-bit word, which
// every compiler loads and stores without a lock (a struct of two words takes libatomic's calls
// under clang).
class SharedStatus {
 public:
  PrinterStatus load() const {
    const uint64_t word = word_.load();
    return {static_cast<unsigned>(word), static_cast<unsigned>(word >> 32)};
  }
  operator PrinterStatus() const { return load(); }
  SharedStatus& operator=(PrinterStatus status) {
    word_.store(uint64_t{status.known} | uint64_t{status.holds} << 32);
    return *this;
  }

 private:
  std::atomic<uint64_t> word_{0};
};

struct StatusWatch {
  SharedStatus status;                                 // what the printer last said
  std::atomic<bool> offline{false};                    // the last connection failed
  bool reported = false;                               // printer-supply has been set
  PaperState reportedPaper = PaperState::Unknown;
  std::mutex lock;  // for the wait between queries
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

std::mutex watchesLock;
std::map<pappl_printer_t*, StatusWatch*> watches;

// One query on a connection of its own, when the printer has no job. (PAPPL 1.3's shared device
// for status, papplPrinterOpenDevice, starts the next job as it is given back and may close the
// device under that job.)
Asked AskStatus(pappl_printer_t* printer, PrinterStatus& status) {
  if (papplPrinterGetNumberOfActiveJobs(printer) > 0) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_DEBUG, "Status query skipped: a job is printing.");
    return Asked::Busy;
  }
  const char* uri = papplPrinterGetDeviceURI(printer);
  pappl_device_t* device = papplDeviceOpen(uri, "status", nullptr, nullptr);
  if (device == nullptr) return Asked::Unreachable;
  unsigned char answers[4] = {};
  size_t count = 0;
  const Reply reply = AskPrinterStatus(device, uri, kIdleAnswerSeconds, answers, count);
  papplDeviceClose(device);
  if (reply == Reply::Gone) return Asked::Unreachable;
  if (reply == Reply::Silent) return Asked::Silent;
  status = StatusAfter(status, StatusFromAnswers(answers, count));
  return Asked::Answered;
}

// PAPPL 1.3 stops a printer whose device does not open for a job, and retries every 5 s: a
// stopped printer with a job under way is such a printer.
bool DeviceFailsToOpen(pappl_printer_t* printer) {
  if (papplPrinterGetState(printer) != IPP_PSTATE_STOPPED) return false;
  bool processing = false;
  papplPrinterIterateActiveJobs(
      printer,
      [](pappl_job_t* job, void* found) {
        if (papplJobGetState(job) == IPP_JSTATE_PROCESSING) *static_cast<bool*>(found) = true;
      },
      &processing, 1, 0);
  return processing;
}

void Watch(pappl_printer_t* printer, StatusWatch* watch) {
  sigset_t stopSignals;  // the server's stop is the main loop's to take
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::unique_lock<std::mutex> hold(watch->lock);
  auto nextQuestion = std::chrono::steady_clock::now();
  while (!watch->stop) {
    hold.unlock();
    if (std::chrono::steady_clock::now() >= nextQuestion) {
      PrinterStatus status = watch->status;
      const Asked asked = AskStatus(printer, status);
      if (asked == Asked::Answered) watch->status = status;  // silence changes nothing
      if (asked != Asked::Busy) watch->offline = asked == Asked::Unreachable;
      if (asked == Asked::Silent)
        papplLogPrinter(printer, PAPPL_LOGLEVEL_DEBUG,
                        "No answer to the status query: asking again in %d s.",
                        static_cast<int>(kSilentBackOff.count()));
      nextQuestion = std::chrono::steady_clock::now() +
                     (asked == Asked::Silent ? kSilentBackOff
                                             : std::chrono::seconds(askEverySeconds.load()));
    }
    // PAPPL asks for no status while a job is under way, one that cannot reach its printer too.
    if (DeviceFailsToOpen(printer))
      papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
    hold.lock();
    watch->wake.wait_until(
        hold, std::min(nextQuestion, std::chrono::steady_clock::now() + std::chrono::seconds(1)),
        [&] { return watch->stop; });
  }
}

StatusWatch* WatchFor(pappl_printer_t* printer) {
  const std::lock_guard<std::mutex> hold(watchesLock);
  StatusWatch*& watch = watches[printer];
  if (watch == nullptr) {
    watch = new StatusWatch;
    watch->thread = std::thread(Watch, printer, watch);
  }
  return watch;
}

// The roll as printer-supply: full, near its end, or out; unknown before the printer answers.
void ReportPaperLevel(pappl_printer_t* printer, StatusWatch& watch, PaperState state) {
  if (watch.reported && state == watch.reportedPaper) return;
  watch.reported = true;
  watch.reportedPaper = state;
  const int level = PaperLevel(state);
  pappl_supply_t paper{};
  paper.color = PAPPL_SUPPLY_COLOR_NO_COLOR;
  strncpy(paper.description, "Receipt paper", sizeof paper.description - 1);
  paper.is_consumed = true;
  paper.level = level;
  paper.type = PAPPL_SUPPLY_TYPE_OTHER;
  papplPrinterSetSupplies(printer, 1, &paper);
}

// The states that PAPPL has reasons for; media-needed while a job waits for paper.
void SetStatusReasons(pappl_printer_t* printer, const PrinterStatus& status, bool jobWaits) {
  int reasons = 0;
  for (size_t i = 0; i < kStatusReasonCount; i++) {
    const PapplReason* pappl = PapplReasonFor(kStatusReasons[i].keyword);
    if (pappl != nullptr && pappl->bit != PAPPL_PREASON_OFFLINE && ReasonShows(status, i))
      reasons |= pappl->bit;
  }
  if (jobWaits && (reasons & PAPPL_PREASON_MEDIA_EMPTY)) reasons |= PAPPL_PREASON_MEDIA_NEEDED;
  papplPrinterSetReasons(printer, static_cast<pappl_preason_t>(reasons),
                         static_cast<pappl_preason_t>(kStatusBits & ~reasons));
}

// Offline: the last connection failed, the device does not open for a job, or the printer says so.
void SetOfflineReason(pappl_printer_t* printer, StatusWatch& watch) {
  const PrinterStatus status = watch.status;
  bool offline = watch.offline || DeviceFailsToOpen(printer);
  for (size_t i = 0; i < kStatusReasonCount; i++)
    if (PapplReasonFor(kStatusReasons[i].keyword) != nullptr &&
        PapplReasonFor(kStatusReasons[i].keyword)->bit == PAPPL_PREASON_OFFLINE)
      offline |= ReasonShows(status, i);
  if (offline)
    papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
  else
    papplPrinterSetReasons(printer, PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
}

// A job's side of the wait, on its own connection.
struct JobQuestions {
  pappl_job_t* job;
  pappl_device_t* device;
  StatusWatch* watch;
};

int AskForJob(void* context, double seconds, unsigned char answers[4]) {
  const JobQuestions& asking = *static_cast<JobQuestions*>(context);
  size_t count = 0;
  const Reply reply = AskPrinterStatus(
      asking.device, papplPrinterGetDeviceURI(papplJobGetPrinter(asking.job)), seconds, answers,
      count);
  return reply == Reply::Gone ? -1 : static_cast<int>(count);
}

bool JobCanceled(void* context) {
  return papplJobIsCanceled(static_cast<JobQuestions*>(context)->job);
}

void PauseJob(void* context) {
  for (int tenth = 0; tenth < 10 && !JobCanceled(context); tenth++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void ShowForJob(void* context, const PrinterStatus& status, bool waiting) {
  const JobQuestions& asking = *static_cast<JobQuestions*>(context);
  asking.watch->status = status;
  pappl_printer_t* printer = papplJobGetPrinter(asking.job);
  SetStatusReasons(printer, status, waiting);
  SetOfflineReason(printer, *asking.watch);
}

void LogForJob(void* context, const char* message) {
  papplLogJob(static_cast<JobQuestions*>(context)->job, PAPPL_LOGLEVEL_INFO, "%s.", message);
}

}  // namespace

void SetPaperPollSeconds(int seconds) { askEverySeconds = std::max(seconds, 1); }

void WatchPrinter(pappl_printer_t* printer) { WatchFor(printer); }

// Called from any client's thread.
bool UpdatePrinterStatus(pappl_printer_t* printer) {
  StatusWatch* watch = WatchFor(printer);
  const PrinterStatus status = watch->status;
  ReportPaperLevel(printer, *watch, PaperOf(status));
  SetStatusReasons(printer, status, papplPrinterGetNumberOfActiveJobs(printer) > 0);
  SetOfflineReason(printer, *watch);
  return true;
}

JobStart AwaitPrinterForJob(pappl_job_t* job, pappl_device_t* device) {
  JobQuestions asking{job, device, WatchFor(papplJobGetPrinter(job))};
  const StatusQuestions questions{&asking, AskForJob, JobCanceled, PauseJob, ShowForJob, LogForJob};
  PrinterStatus status = asking.watch->status;
  switch (AwaitReadyPrinter(questions, status)) {
    case StatusWait::Print:
      return JobStart::Print;
    case StatusWait::Canceled:
      return JobStart::Canceled;
    default:
      return JobStart::LinkLost;
  }
}

PrinterStatus LatestStatus(pappl_printer_t* printer) {
  const std::lock_guard<std::mutex> hold(watchesLock);
  const auto found = watches.find(printer);
  return found == watches.end() ? PrinterStatus{} : found->second->status.load();
}

size_t AppStatusReasons(pappl_printer_t* printer, const char** reasons, size_t room,
                        const char** message) {
  const PrinterStatus status = LatestStatus(printer);
  size_t count = 0;
  const int holding = HoldingReason(status);
  *message = nullptr;
  for (size_t i = 0; i < kStatusReasonCount; i++) {
    if (!ReasonShows(status, i)) continue;
    if (*message == nullptr || static_cast<int>(i) == holding) *message = kStatusReasons[i].message;
    if (PapplReasonFor(kStatusReasons[i].keyword) == nullptr && count < room)
      reasons[count++] = kStatusReasons[i].keyword;
  }
  return count;
}

void ReportLinkLost(pappl_job_t* job, size_t sent, size_t given) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  if (given == 0)
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                "The printer's connection was lost before the job's first byte: the job is "
                "aborted.");
  else  // PAPPL's log formats know no %zu
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                "The printer's connection was lost after %lu of the job's %lu bytes: the receipt "
                "is not whole, and the job is aborted.",
                static_cast<unsigned long>(sent), static_cast<unsigned long>(given));
  papplJobSetMessage(job, "The printer's connection was lost: the receipt is not whole.");
  papplJobSetReasons(job,
                     static_cast<pappl_jreason_t>(PAPPL_JREASON_ABORTED_BY_SYSTEM |
                                                  PAPPL_JREASON_ERRORS_DETECTED),
                     PAPPL_JREASON_NONE);
  WatchFor(printer)->offline = true;
  papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
}

void ReportLinkHeld(pappl_job_t* job) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  WatchFor(printer)->offline = false;
  papplPrinterSetReasons(printer, PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
}

// The printer's thread ends, its query under way finished, before the printer goes.
void StopStatusWatch(pappl_printer_t* printer, pappl_pr_driver_data_t*) {
  StatusWatch* watch;
  {
    const std::lock_guard<std::mutex> hold(watchesLock);
    const auto found = watches.find(printer);
    if (found == watches.end()) return;
    watch = found->second;
    watches.erase(found);
  }
  {
    const std::lock_guard<std::mutex> hold(watch->lock);
    watch->stop = true;
  }
  watch->wake.notify_all();
  watch->thread.join();
  delete watch;
}
