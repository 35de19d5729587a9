// The paper sensor, asked on a thread of its own, and its answer as printer-state-reasons.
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

#include "paper_sensor.h"
#include "printer_commands.h"

namespace {

// Many network receipt printers serve one connection at a time: an idle printer is asked seldom.
std::atomic<int> askEverySeconds{30};
constexpr auto kSilentBackOff = std::chrono::seconds(60);  // after a printer that did not answer
constexpr pappl_preason_t kPaperReasons = static_cast<pappl_preason_t>(
    PAPPL_PREASON_MEDIA_LOW | PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_NEEDED);

// A query's outcome: the printer was busy with a job (ask later), did not answer, or answered.
enum class Asked { Busy, Silent, Answered };

struct PaperWatch {
  std::atomic<PaperState> paper{PaperState::Unknown};  // nothing yet, or a silent printer
  bool reported = false;  // printer-supply has been set
  PaperState reportedPaper = PaperState::Unknown;
  std::mutex lock;              // for the wait between queries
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
  if (papplPrinterGetNumberOfActiveJobs(printer) > 0) return Asked::Busy;
  pappl_device_t* device =
      papplDeviceOpen(papplPrinterGetDeviceURI(printer), "paper", nullptr, nullptr);
  if (device == nullptr) return Asked::Busy;
  papplDeviceWrite(device, kPaperStatusQuery, sizeof kPaperStatusQuery);
  papplDeviceFlush(device);
  unsigned char answer = 0;
  const ssize_t got = papplDeviceRead(device, &answer, 1);
  papplDeviceClose(device);
  if (got != 1) return Asked::Silent;
  paper = PaperFromStatus(answer);
  return Asked::Answered;
}

void Watch(pappl_printer_t* printer, PaperWatch* watch) {
  sigset_t stopSignals;  // the server's stop is the main loop's to take
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::unique_lock<std::mutex> hold(watch->lock);
  while (!watch->stop) {
    hold.unlock();
    PaperState paper = PaperState::Unknown;
    const Asked asked = AskPaper(printer, paper);
    if (asked != Asked::Busy) watch->paper = paper;
    hold.lock();
    watch->wake.wait_for(
        hold, asked == Asked::Silent ? kSilentBackOff : std::chrono::seconds(askEverySeconds.load()),
        [&] { return watch->stop; });
  }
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

}  // namespace

void SetPaperPollSeconds(int seconds) { askEverySeconds = std::max(seconds, 1); }

// Called from any client's thread.
bool UpdatePaperStatus(pappl_printer_t* printer) {
  const std::lock_guard<std::mutex> hold(watchesLock);
  PaperWatch*& watch = watches[printer];
  if (watch == nullptr) {
    watch = new PaperWatch;
    watch->thread = std::thread(Watch, printer, watch);
  }
  const PaperState paper = watch->paper;
  ReportPaperLevel(printer, *watch, paper);
  if (paper == PaperState::Unknown) return true;
  int reasons = 0;
  if (paper == PaperState::Out) {
    reasons = PAPPL_PREASON_MEDIA_EMPTY;
    if (papplPrinterGetNumberOfActiveJobs(printer) > 0) reasons |= PAPPL_PREASON_MEDIA_NEEDED;
  } else if (paper == PaperState::NearEnd) {
    reasons = PAPPL_PREASON_MEDIA_LOW;
  }
  papplPrinterSetReasons(printer, static_cast<pappl_preason_t>(reasons),
                         static_cast<pappl_preason_t>(kPaperReasons & ~reasons));
  return true;
}

bool AwaitPaperForJob(pappl_job_t* job, pappl_device_t* device) {
  pappl_printer_t* printer = papplJobGetPrinter(job);
  PaperWatch* watch;
  {
    const std::lock_guard<std::mutex> hold(watchesLock);
    const auto found = watches.find(printer);
    watch = found == watches.end() ? nullptr : found->second;
  }
  if (watch == nullptr || watch->paper != PaperState::Out) return true;
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Out of paper (media-empty), waiting for a new roll.");
  papplPrinterSetReasons(
      printer, static_cast<pappl_preason_t>(PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_NEEDED),
      PAPPL_PREASON_NONE);
  for (;;) {
    for (int tenth = 0; tenth < 10; tenth++) {
      if (papplJobIsCanceled(job)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    papplDeviceWrite(device, kPaperStatusQuery, sizeof kPaperStatusQuery);
    papplDeviceFlush(device);
    unsigned char answer = 0;
    if (papplDeviceRead(device, &answer, 1) != 1 || PaperFromStatus(answer) == PaperState::Out)
      continue;
    watch->paper = PaperFromStatus(answer);
    papplPrinterSetReasons(printer, PAPPL_PREASON_NONE,
                           static_cast<pappl_preason_t>(PAPPL_PREASON_MEDIA_EMPTY |
                                                        PAPPL_PREASON_MEDIA_NEEDED));
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Paper loaded, printing.");
    return true;
  }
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
