// The paper sensor, asked on a thread of its own while the printer is idle and on the job's
// connection before a job, and its answers and the printer's reachability as printer-state-reasons.
#include "paper_status.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "device_answer.h"
#include "paper_sensor.h"

namespace {

// Many network receipt printers serve one connection at a time: an idle printer is asked seldom.
std::atomic<int> askEverySeconds{30};
constexpr auto kSilentBackOff = std::chrono::seconds(60);  // after a printer that did not answer
constexpr double kIdleAnswerSeconds = 2.0;  // the idle question delays nothing: it may wait longer
constexpr pappl_preason_t kPaperReasons = static_cast<pappl_preason_t>(
    PAPPL_PREASON_MEDIA_LOW | PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_NEEDED);

// An idle query's outcome: the printer was busy with a job (ask later), could not be reached, did
// not answer, or answered.
enum class Asked { Busy, Unreachable, Silent, Answered };

struct PaperWatch {
  std::atomic<PaperState> paper{PaperState::Unknown};  // the last answer; none yet: Unknown
  std::atomic<bool> offline{false};                    // the last connection failed
  bool reported = false;                               // printer-supply has been set
  PaperState reportedPaper = PaperState::Unknown;
  std::mutex lock;  // for the wait between queries
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

std::mutex watchesLock;
std::map<pappl_printer_t*, PaperWatch*> watches;

// One query on a connection of its own, when the printer has no job. (PAPPL 1.3's shared device
// for status, papplPrinterOpenDevice, starts the next job as it is given back and may close the
// device under that job.)
Asked AskPaper(pappl_printer_t* printer, PaperState& paper) {
  if (papplPrinterGetNumberOfActiveJobs(printer) > 0) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_DEBUG, "Paper query skipped: a job is printing.");
    return Asked::Busy;
  }
  const char* uri = papplPrinterGetDeviceURI(printer);
  pappl_device_t* device = papplDeviceOpen(uri, "paper", nullptr, nullptr);
  if (device == nullptr) return Asked::Unreachable;
  unsigned char answer = 0;
  const Reply reply = AskPaperSensor(device, uri, kIdleAnswerSeconds, answer);
  papplDeviceClose(device);
  if (reply == Reply::Gone) return Asked::Unreachable;
  if (reply == Reply::Silent) return Asked::Silent;
  paper = PaperFromStatus(answer);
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

void Watch(pappl_printer_t* printer, PaperWatch* watch) {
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
      PaperState paper = PaperState::Unknown;
      const Asked asked = AskPaper(printer, paper);
      if (asked == Asked::Answered) watch->paper = paper;  // silence changes nothing
      if (asked != Asked::Busy) watch->offline = asked == Asked::Unreachable;
      if (asked == Asked::Silent)
        papplLogPrinter(printer, PAPPL_LOGLEVEL_DEBUG,
                        "No answer from the paper sensor: asking again in %d s.",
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

PaperWatch* WatchFor(pappl_printer_t* printer) {
  const std::lock_guard<std::mutex> hold(watchesLock);
  PaperWatch*& watch = watches[printer];
  if (watch == nullptr) {
    watch = new PaperWatch;
    watch->thread = std::thread(Watch, printer, watch);
  }
  return watch;
}

// The roll as printer-supply: full, near its end, or out; unknown before the printer answers.
void ReportPaperLevel(pappl_printer_t* printer, PaperWatch& watch, PaperState state) {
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

void SetPaperReasons(pappl_printer_t* printer, PaperState paper, bool jobWaits) {
  int reasons = 0;
  if (paper == PaperState::Out)
    reasons = PAPPL_PREASON_MEDIA_EMPTY | (jobWaits ? PAPPL_PREASON_MEDIA_NEEDED : 0);
  else if (paper == PaperState::NearEnd)
    reasons = PAPPL_PREASON_MEDIA_LOW;
  papplPrinterSetReasons(printer, static_cast<pappl_preason_t>(reasons),
                         static_cast<pappl_preason_t>(kPaperReasons & ~reasons));
}

// The question on the job's connection: Answered, Silent, or the connection gone.
Reply AskForJob(pappl_job_t* job, pappl_device_t* device, double seconds, PaperState& paper) {
  unsigned char answer = 0;
  const Reply reply = AskPaperSensor(device, papplPrinterGetDeviceURI(papplJobGetPrinter(job)),
                                     seconds, answer);
  paper = PaperAfterQuestion(paper, reply == Reply::Answered, answer);
  return reply;
}

}  // namespace

void SetPaperPollSeconds(int seconds) { askEverySeconds = std::max(seconds, 1); }

void WatchPrinter(pappl_printer_t* printer) { WatchFor(printer); }

// Called from any client's thread.
bool UpdatePaperStatus(pappl_printer_t* printer) {
  PaperWatch* watch = WatchFor(printer);
  const PaperState paper = watch->paper;
  ReportPaperLevel(printer, *watch, paper);
  SetPaperReasons(printer, paper, papplPrinterGetNumberOfActiveJobs(printer) > 0);
  if (watch->offline || DeviceFailsToOpen(printer))
    papplPrinterSetReasons(printer, PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
  else
    papplPrinterSetReasons(printer, PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
  return true;
}

JobStart AwaitPaperForJob(pappl_job_t* job, pappl_device_t* device) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  PaperWatch* watch = WatchFor(printer);
  PaperState paper = watch->paper;
  if (AskForJob(job, device, kFirstAnswerSeconds, paper) == Reply::Gone) return JobStart::LinkLost;
  watch->paper = paper;
  if (paper != PaperState::Out) {
    SetPaperReasons(printer, paper, false);
    return JobStart::Print;
  }
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Out of paper (media-empty), waiting for a new roll.");
  SetPaperReasons(printer, paper, true);
  for (;;) {
    for (int tenth = 0; tenth < 10; tenth++) {
      if (papplJobIsCanceled(job)) return JobStart::Canceled;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (AskForJob(job, device, kAskAgainSeconds, paper) == Reply::Gone) return JobStart::LinkLost;
    if (papplJobIsCanceled(job)) return JobStart::Canceled;
    watch->paper = paper;
    if (paper == PaperState::Out) continue;
    SetPaperReasons(printer, paper, false);
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Paper loaded, printing.");
    return JobStart::Print;
  }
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
void StopPaperStatus(pappl_printer_t* printer, pappl_pr_driver_data_t*) {
  PaperWatch* watch;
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
