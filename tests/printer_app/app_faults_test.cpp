// vorn-printer-app when things go wrong at the printer: the paper out just before a job, a cancel
// while the job waits for paper, a cover open, a failed cutter or the printer offline, and the
// printer's link lost in the middle of a job.
#include "app_fixture.h"
#include "ipptool_output.h"

namespace {

const std::string& kQuery = kStatusQuestion;

class PrinterFaults : public PrinterApp {
 protected:
  void TearDown() override {
    for (const char* mode : {"slow", "unplug", "stall"}) fs::remove(dir_ / "printer" / mode);
    SetPaper("ok");
    Forget();
  }

  // The fake printer unplugged: nothing answers at its port once this returns.
  static void Unplug() {
    std::ofstream(dir_ / "printer/unplug");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(atoi(ReadFile(dir_ / "printer/port").c_str())));
    EXPECT_TRUE(WaitUntil([&] {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
      close(fd);
      return refused;
    }));
  }

  static fs::path Connection(int n) {
    return dir_ / ("printer/connection-" + std::to_string(n));
  }

  // Connections so far are no later job's.
  static void Forget() {
    for (int n = 1; fs::exists(Connection(n).string() + ".bin"); n++) seen_.insert(n);
  }

  // The connection of a job that has asked the paper sensor `count` times and printed nothing.
  static int WaitingJobConnection(size_t count) {
    int found = 0;
    WaitUntil(
        [&] {
          for (int n = 1; fs::exists(Connection(n).string() + ".bin"); n++) {
            if (seen_.count(n)) continue;
            const std::string bytes = ReadFile(Connection(n).string() + ".bin");
            std::string queries;
            for (size_t i = 0; i < count; i++) queries += kQuery;
            if (bytes.rfind(queries, 0) == 0 && bytes.find("\x1b@") == std::string::npos) {
              found = n;
              return true;
            }
          }
          return false;
        },
        kGuard);
    return found;
  }

  // How often the app's log holds `text`, the part that PAPPL has rotated away (past 1 MiB) too.
  static size_t LogCount(const std::string& text) {
    const std::string log = ReadFile(dir_ / "app.log.O") + ReadFile(dir_ / "app.log");
    size_t n = 0;
    for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; at += text.size()) n++;
    return n;
  }

  static std::string JobState(int id) {
    return Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test",
               "-d job=" + std::to_string(id))
        .output;
  }
};

// The paper runs out a moment before a job: the job's own question finds it, the job waits while
// every answer says out, and prints once after the refill; the refill is remembered, and the next
// job prints at once.
TEST_F(PrinterFaults, PaperOutJustBeforeAJobHoldsItUntilTheRefill) {
  SetPaper("out");
  std::ofstream(dir_ / "sale.txt") << "SALE 4.20\n";
  const int id = PrintJob(dir_ / "sale.txt", "text/plain");
  ASSERT_GT(id, 0);
  ASSERT_GT(WaitingJobConnection(3), 0) << "the job does not ask again";
  EXPECT_TRUE(IppHas(JobState(id), "job-state", "processing"));
  EXPECT_NE(Reasons().find("media-needed"), std::string::npos) << Reasons();
  SetPaper("ok");
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "SALE 4.20\n" + kCut));
  EXPECT_GE(queries_, 3);
  const int next = PrintJob(dir_ / "sale.txt", "text/plain");
  EXPECT_EQ(FinalState(next), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "SALE 4.20\n" + kCut));
  EXPECT_EQ(queries_, 1);
}

// Each state in which a printer must not print, as the printer reports it: shown as its reason and
// message while the printer is idle, the job waits asking again with nothing printed, and prints
// once, whole, when the state clears.
TEST_F(PrinterFaults, EachStoppedStateHoldsAJobUntilItClears) {
  const struct {
    const char* state;
    const char* reason;
    const char* message;
  } cases[] = {
      {"cover-open", "cover-open", "The cover is open"},
      {"cutter-error", "cutter-error", "The cutter has failed"},
      {"offline", "offline-report", "The printer is offline"},
      {"unrecoverable", "unrecoverable-error", "The printer has an unrecoverable error"},
  };
  for (const auto& c : cases) {
    SetPaper(c.state);
    ASSERT_TRUE(WaitUntil([&] { return Reasons().find(c.reason) != std::string::npos; }, kGuard))
        << c.state << ": " << Reasons();
    EXPECT_NE(Ipp("/ipp/print/receipt", "get-printer-attributes.test")
                  .output.find(std::string("printer-state-message (textWithoutLanguage) = ") +
                               c.message + "\n"),
              std::string::npos)
        << c.state;
    const std::string page =
        Shell("curl -s " + Quote("http://localhost:" + std::to_string(port_) + "/receipt/status"))
            .output;
    EXPECT_NE(page.find(std::string("<tr><th>") + c.message + "</th><td><code>" + c.reason +
                        "</code>: jobs wait</td></tr>"),
              std::string::npos)
        << page;
    std::ofstream(dir_ / "held.txt") << "HELD " << c.state << "\n";
    const int id = PrintJob(dir_ / "held.txt", "text/plain");
    ASSERT_GT(id, 0);
    ASSERT_GT(WaitingJobConnection(2), 0) << c.state << ": the job does not ask again";
    EXPECT_NE(JobState(id).find("job-state (enum) = processing"), std::string::npos) << c.state;
    SetPaper("ok");
    EXPECT_EQ(FinalState(id), "completed") << c.state;
    EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "HELD " + c.state + "\n" + kCut)) << c.state;
    EXPECT_TRUE(WaitUntil([&] { return Reasons().find(c.reason) == std::string::npos; }, kGuard))
        << c.state << ": " << Reasons();
    EXPECT_NE(LogCount(std::string(c.message) + " (" + c.reason + "), waiting for "), 0u) << c.state;
    Forget();
  }
}

// The cash drawer's sensor as a reason a till can poll: it does not hold a job back.
TEST_F(PrinterFaults, TheDrawersStateIsAReasonATillCanPoll) {
  SetPaper("drawer-open");
  ASSERT_TRUE(WaitUntil(
      [] { return Reasons().find("cash-drawer-open-report") != std::string::npos; }, kGuard))
      << Reasons();
  const std::string page =
      Shell("curl -s " + Quote("http://localhost:" + std::to_string(port_) + "/receipt/status"))
          .output;
  EXPECT_NE(page.find("<tr><th>Cash drawer</th><td>open</td></tr>"), std::string::npos) << page;
  std::ofstream(dir_ / "open.txt") << "OPEN\n";
  const int id = PrintJob(dir_ / "open.txt", "text/plain");
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "OPEN\n" + kCut));
  EXPECT_EQ(queries_, 1);
  SetPaper("ok");
  EXPECT_TRUE(WaitUntil([] { return Reasons().find("= none") != std::string::npos; }, kGuard))
      << Reasons();
  EXPECT_NE(Shell("curl -s " + Quote("http://localhost:" + std::to_string(port_) + "/receipt/status"))
                .output.find("<tr><th>Cash drawer</th><td>shut</td></tr>"),
            std::string::npos);
}

// A cancel while the paper is out ends the job within about 2 s, with nothing printed and no cut.
TEST_F(PrinterFaults, CancelWhileThePaperIsOutEndsTheJobQuickly) {
  SetPaper("out");
  std::ofstream(dir_ / "void.txt") << "VOID\n";
  const int id = PrintJob(dir_ / "void.txt", "text/plain", "-d cut=job -d drawer=after -d copies=1");
  ASSERT_GT(id, 0);
  const int connection = WaitingJobConnection(2);
  ASSERT_GT(connection, 0);
  ASSERT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/cancel-job-as.test",
                "-d job=" + std::to_string(id) + " -d user=root")
                .status,
            0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FinalState(id), "canceled");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  const std::string bytes = ReadFile(Connection(connection).string() + ".bin");
  EXPECT_EQ(bytes.find("\x1b@"), std::string::npos) << ToHex(bytes);
  EXPECT_EQ(bytes.find(kCut), std::string::npos) << ToHex(bytes);
}

// The printer is cut off in the middle of a job: the job ends aborted, saying so, the printer shows
// offline-report while it is gone; once it is back the next job prints whole.
TEST_F(PrinterFaults, LinkLostInTheMiddleAbortsTheJob) {
  std::ofstream(dir_ / "printer/slow");
  std::ofstream(dir_ / "long.txt") << std::string(8 << 20, 'a');
  const int id = PrintJob(dir_ / "long.txt", "text/plain");
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (int n = 1; fs::exists(Connection(n).string() + ".bin"); n++)
          if (!seen_.count(n) && fs::file_size(Connection(n).string() + ".bin") > (256u << 10))
            return true;
        return false;
      },
      kGuard));
  std::ofstream(dir_ / "printer/unplug");
  EXPECT_EQ(FinalState(id), "aborted");
  const std::string job = JobState(id);
  EXPECT_NE(job.find("errors-detected"), std::string::npos) << job;
  const std::string log = ReadFile(dir_ / "app.log");
  EXPECT_TRUE(std::regex_search(
      log, std::regex("The printer's connection was lost after [0-9]+ of the job's [0-9]{7,} bytes")))
      << log.substr(std::min(log.find("The printer's connection was lost"), log.size()), 160);
  EXPECT_TRUE(WaitUntil([] { return Reasons().find("offline-report") != std::string::npos; }, kGuard))
      << Reasons();
  fs::remove(dir_ / "printer/unplug");
  fs::remove(dir_ / "printer/slow");
  Forget();
  std::ofstream(dir_ / "after.txt") << "AFTER\n";
  const int next = PrintJob(dir_ / "after.txt", "text/plain");
  EXPECT_EQ(FinalState(next), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "AFTER\n" + kCut));
  EXPECT_TRUE(WaitUntil([] { return Reasons().find("offline") == std::string::npos; }, kGuard))
      << Reasons();
}

// A printer that cannot be reached shows offline-report, not paused: with a job waiting for it,
// which prints once the printer is back, and idle.
TEST_F(PrinterFaults, UnreachablePrinterShowsOfflineReport) {
  Unplug();
  std::ofstream(dir_ / "waiting.txt") << "WAITING\n";
  const int id = PrintJob(dir_ / "waiting.txt", "text/plain");
  ASSERT_GT(id, 0);
  EXPECT_TRUE(WaitUntil(
      [] {
        return IppHas(Ipp("/ipp/print/receipt", "get-printer-attributes.test").output,
                      "printer-state", "stopped") &&
               Reasons().find("offline-report") != std::string::npos;
      },
      kGuard))
      << Reasons();
  EXPECT_EQ(Reasons().find("paused"), std::string::npos) << Reasons();
  fs::remove(dir_ / "printer/unplug");
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "WAITING\n" + kCut));
  EXPECT_TRUE(WaitUntil([] { return Reasons().find("offline") == std::string::npos; }, kGuard))
      << Reasons();
  Unplug();
  EXPECT_TRUE(WaitUntil([] { return Reasons().find("offline-report") != std::string::npos; }, kGuard))
      << Reasons();
}

// A printer that takes each connection and closes it at once, having read nothing: the job ends
// aborted, saying so, never completed, the printer shows offline-report; once the printer takes
// bytes again the next job prints whole and the aborted one does not print.
TEST_F(PrinterFaults, PrinterThatHangsUpAtOnceAbortsTheJob) {
  std::ofstream(dir_ / "printer/hangup");
  std::ofstream(dir_ / "hungup.txt") << "HUNG UP\n";
  const int id = PrintJob(dir_ / "hungup.txt", "text/plain");
  ASSERT_GT(id, 0);
  EXPECT_EQ(FinalState(id), "aborted");
  const std::string job = JobState(id);
  EXPECT_NE(job.find("errors-detected"), std::string::npos) << job;
  EXPECT_NE(job.find("The printer's connection was lost"), std::string::npos) << job;
  EXPECT_TRUE(WaitUntil([] { return Reasons().find("offline-report") != std::string::npos; }, kGuard))
      << Reasons();
  fs::remove(dir_ / "printer/hangup");
  Forget();
  std::ofstream(dir_ / "after.txt") << "AFTER\n";
  const int next = PrintJob(dir_ / "after.txt", "text/plain");
  EXPECT_EQ(FinalState(next), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "AFTER\n" + kCut));
}

// While a job prints, the idle paper question opens no second connection to the printer.
TEST_F(PrinterFaults, NoSecondConnectionWhileAJobPrints) {
  std::ofstream(dir_ / "printer/stall");
  std::ofstream(dir_ / "big.txt") << std::string(16 << 20, 'b');
  const int id = PrintJob(dir_ / "big.txt", "text/plain");
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitUntil(
      [&] { return IppHas(JobState(id), "job-state", "processing"); },
      kGuard));
  int first = 1;
  while (fs::exists(Connection(first).string() + ".bin")) first++;
  const size_t skipped = LogCount("Status query skipped: a job is printing.");
  ASSERT_TRUE(WaitUntil(
      [&] { return LogCount("Status query skipped: a job is printing.") >= skipped + 2; }, kGuard));
  EXPECT_FALSE(fs::exists(Connection(first).string() + ".bin")) << "a second connection";
  fs::remove(dir_ / "printer/stall");
  EXPECT_EQ(FinalState(id), "completed");
}

// A printer that falls silent after saying "out" still shows media-empty: silence changes nothing.
TEST_F(PrinterFaults, SilenceAfterOutKeepsMediaEmpty) {
  SetPaper("out");
  ASSERT_TRUE(WaitUntil([] { return Reasons().find("media-empty") != std::string::npos; }, kGuard))
      << Reasons();
  const size_t silent = LogCount("No answer to the status query");
  SetPaper("silent");
  ASSERT_TRUE(WaitUntil([&] { return LogCount("No answer to the status query") > silent; }, kGuard));
  EXPECT_NE(Reasons().find("media-empty"), std::string::npos) << Reasons();
}

// Two jobs queued behind a printer that takes nothing: the second one's bytes come after the
// first one's cut, and a cancel during the first copy of three gives a single cut.
TEST_F(PrinterFaults, JobsFollowEachOtherAfterTheCut) {
  std::ofstream(dir_ / "printer/stall");
  std::ofstream(dir_ / "first.txt") << std::string(1 << 20, 'f') << "\n";
  std::ofstream(dir_ / "second.txt") << "SECOND\n";
  const int first = PrintJob(dir_ / "first.txt", "text/plain");
  const int second = PrintJob(dir_ / "second.txt", "text/plain");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  fs::remove(dir_ / "printer/stall");
  EXPECT_EQ(FinalState(first), "completed");
  EXPECT_EQ(FinalState(second), "completed");
  std::string printed;
  for (int n = 1; fs::exists(Connection(n).string() + ".bin"); n++)
    if (!seen_.count(n)) printed += ReadFile(Connection(n).string() + ".bin");
  for (size_t at; (at = printed.find(kQuery)) != std::string::npos;) printed.erase(at, kQuery.size());
  EXPECT_TRUE(printed == kPrologue + std::string(1 << 20, 'f') + "\n" + kCut + kPrologue +
                             "SECOND\n" + kCut)
      << printed.size();
}

TEST_F(PrinterFaults, CancelDuringTheFirstOfThreeCopiesCutsOnce) {
  std::ofstream(dir_ / "printer/stall");
  std::ofstream(dir_ / "copies.txt") << std::string(8 << 20, 'c');
  const int id =
      PrintJob(dir_ / "copies.txt", "text/plain", "-d cut=job -d drawer=none -d copies=3");
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitUntil(
      [&] { return IppHas(JobState(id), "job-state", "processing"); },
      kGuard));
  ASSERT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/cancel-job-as.test",
                "-d job=" + std::to_string(id) + " -d user=root")
                .status,
            0);
  fs::remove(dir_ / "printer/stall");
  EXPECT_EQ(FinalState(id), "canceled");
  const std::string printed = NextJobBytes();
  size_t cuts = 0;
  for (size_t at = 0; (at = printed.find(kCut, at)) != std::string::npos; at++) cuts++;
  EXPECT_EQ(cuts, 1u);
  ASSERT_GE(printed.size(), kCut.size());
  EXPECT_EQ(ToHex(printed.substr(printed.size() - kCut.size())), ToHex(kCut));
  EXPECT_LT(printed.size(), (8u << 20) + 64);  // cut short in the first copy
}

// A printer that does not answer is asked once in its back-off time, not at every poll (2 s here).
TEST_F(PrinterFaults, SilentPrinterIsAskedOnceInItsBackOff) {
  const size_t silent = LogCount("No answer to the status query");
  SetPaper("silent");
  EXPECT_NE(Reasons(), "");  // starts the printer's questions
  ASSERT_TRUE(WaitUntil([&] { return LogCount("No answer to the status query") > silent; }, kGuard));
  Forget();
  // Three polls' time: no new question.
  EXPECT_FALSE(WaitUntil(
      [] {
        for (int n = 1; fs::exists(Connection(n).string() + ".bin"); n++)
          if (!seen_.count(n)) return true;
        return false;
      },
      std::chrono::seconds(6)));
}

}  // namespace
