// Clients on a LAN of the test's own (guest_clients.h), without a login.
#include "app_fixture.h"
#include "guest_clients.h"
#include "ipptool_output.h"
#include "smuggled_commands.h"

namespace {

TEST_F(GuestClients, CreateJobAndSendDocumentPrintAndTheJobIsTheClients) {
  std::ofstream(dir_ / "sale.txt") << "GUEST SALE\n";
  const Command made = Guest(1, "/ipp/print/receipt", "create-send.test",
                             "-f " + Quote(dir_ / "sale.txt") + " -d owner=cashier");
  ASSERT_EQ(made.status, 0) << made.output << Log("app.log");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "GUEST SALE\n" + kCut));
  const int id = AnsweredJobId(made.output);
  ASSERT_GT(id, 0) << made.output;
  // On connections of its own, as CUPS asks: the client's own job.
  const auto [state, shown] = OnJob(1, "Get-Job-Attributes", id);
  EXPECT_EQ(state, "successful-ok") << shown;
  EXPECT_TRUE(IppHas(shown, "job-state", "completed")) << shown;

  // A job that waits for its document: the client sees and cancels it; another client, or the same
  // address under another name, neither.
  const Command waiting = Guest(1, "/ipp/print/receipt", "job-operation.test",
                                "-d operation=Create-Job -d job=0 -d owner=cashier");
  const int held = AnsweredJobId(waiting.output);
  ASSERT_GT(held, 0) << waiting.output;
  for (const auto& [client, user] : {std::pair<int, const char*>{2, "cashier"}, {1, "root"}}) {
    for (const char* operation : {"Get-Job-Attributes", "Cancel-Job", "Send-Document"}) {
      const auto [refused, output] = OnJob(client, operation, held, user);
      EXPECT_EQ(refused, "client-error-not-authenticated")
          << operation << " from " << client << " as " << user << "\n"
          << output;
    }
    const auto [listed, jobs] = OnJob(client, "Get-Jobs", 0, user);
    EXPECT_EQ(listed, "successful-ok") << jobs;
    EXPECT_EQ(AnsweredJobId(jobs), 0) << jobs;
  }
  const std::string own = OnJob(1, "Get-Jobs", 0).second;
  EXPECT_TRUE(IppHas(own, "job-id", std::to_string(held))) << own;
  EXPECT_NE(own.find("cashier@10.88.1.2"), std::string::npos) << own;
  EXPECT_EQ(OnJob(1, "Cancel-Job", held).first, "successful-ok");
  EXPECT_TRUE(IppHas(OnJob(1, "Get-Job-Attributes", held).second, "job-state", "canceled"));
}

}  // namespace

// A guest's job made with Create-Job, which claims the rules' own marks: whatever the framing
// that hides a drawer pulse or a printer-control command, it never reaches the printer, and the
// job says what was left out or why nothing was printed.
TEST_F(GuestClients, SmuggledCommandsNeverReachThePrinter) {
  for (const SmuggledCommand& test : SmuggledCommands()) {
    const fs::path file = dir_ / "smuggled.bin";
    std::ofstream(file, std::ios::binary) << test.job;
    const Command made =
        Guest(1, "/ipp/print/receipt", "create-send-claims.test",
              "-f " + Quote(file) + " -d owner=cashier -d filetype=application/octet-stream");
    ASSERT_EQ(made.status, 0) << test.what << made.output << Log("app.log");
    const int id = AnsweredJobId(made.output);
    ASSERT_GT(id, 0) << made.output;
    std::string shown;
    ASSERT_TRUE(WaitUntil([&] {
      shown = OnJob(1, "Get-Job-Attributes", id).second;
      return shown.find("job-state (enum) = completed") != std::string::npos ||
             shown.find("job-state (enum) = aborted") != std::string::npos;
    })) << shown;
    if (test.sent.empty()) {
      EXPECT_NE(shown.find("job-state (enum) = aborted"), std::string::npos) << test.what << shown;
      EXPECT_NE(shown.find("Nothing was printed: some printers would read the job as holding"),
                std::string::npos)
          << test.what << shown;
    } else {
      EXPECT_NE(shown.find("job-state (enum) = completed"), std::string::npos) << test.what << shown;
      EXPECT_NE(shown.find("were left out"), std::string::npos) << test.what << shown;
      EXPECT_NE(shown.find("warnings-detected"), std::string::npos) << test.what << shown;
      EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + test.sent + kCut)) << test.what;
    }
  }
  // Nothing of the refused jobs reached the printer: the next receipt is the next connection.
  std::ofstream(dir_ / "after.txt") << "NEXT\n";
  ASSERT_EQ(Guest(1, "/ipp/print/receipt", "create-send.test",
                  "-f " + Quote(dir_ / "after.txt") + " -d owner=cashier")
                .status,
            0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "NEXT\n" + kCut));
}

// A compressed document counts as what it becomes: one that becomes more than the app's bound is
// refused with its IPP status, and nothing of it prints; a small one prints.
TEST_F(GuestClients, ACompressedDocumentCountsExpanded) {
  constexpr size_t kMaxDocumentBytes = size_t(64) << 20;  // the app's bound
  {
    std::ofstream large(dir_ / "large.txt");
    const std::string line(79, 'x');
    for (size_t written = 0; written <= kMaxDocumentBytes; written += 80) large << line << '\n';
  }
  const Command refused = Guest(2, "/ipp/print/receipt", "print-gzip.test",
                                "-f " + Quote(dir_ / "large.txt"));
  fs::remove(dir_ / "large.txt");
  EXPECT_NE(refused.output.find("status-code = client-error-request-entity-too-large"),
            std::string::npos)
      << refused.output.substr(0, 3000) << Log("app.log");
  EXPECT_NE(refused.output.find("larger than 64 MiB"), std::string::npos)
      << refused.output.substr(0, 3000);
  std::ofstream(dir_ / "small.txt") << "SMALL\n";
  const Command printed = Guest(2, "/ipp/print/receipt", "print-gzip.test",
                                "-f " + Quote(dir_ / "small.txt"));
  ASSERT_NE(printed.output.find("status-code = successful-ok"), std::string::npos)
      << printed.output;
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "SMALL\n" + kCut));
}

// While the paper is out, a guest's jobs that wait to print are bounded too, not only its held ones.
TEST_F(GuestClients, AGuestsWaitingJobsAreBounded) {
  constexpr int kGuestWaiting = 8;  // the app's bound
  SetPaper("out");
  std::ofstream(dir_ / "sale.txt") << "WAITING\n";
  const Command run = Guest(3, "/ipp/print/receipt", "print-job.test",
                            "-f " + Quote(dir_ / "sale.txt") + " -d filetype=text/plain",
                            kGuestWaiting + 2);
  static const std::regex status(R"(status-code = ([a-z-]+))");
  std::vector<std::string> statuses;
  for (std::sregex_iterator at(run.output.begin(), run.output.end(), status), end; at != end; ++at)
    statuses.push_back((*at)[1]);
  const long accepted = std::count(statuses.begin(), statuses.end(), "successful-ok");
  SetPaper("ok");
  // One job may be printing (waiting for paper) rather than waiting its turn.
  EXPECT_GE(accepted, kGuestWaiting) << run.output.substr(0, 3000);
  EXPECT_LE(accepted, kGuestWaiting + 1) << run.output.substr(0, 3000);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), "server-error-service-unavailable") << run.output.substr(0, 3000);
  // Each accepted job prints once (one after another, maybe on one connection).
  std::string printed;
  const auto receipts = [&] {
    long count = 0;
    for (size_t at = printed.find("WAITING"); at != std::string::npos; at = printed.find("WAITING", at + 1))
      count++;
    return count;
  };
  for (long i = 0; i < accepted && receipts() < accepted; i++) printed += NextJobBytes();
  EXPECT_EQ(receipts(), accepted);
}

TEST_F(GuestClients, HeldJobsAreBoundedPerAddressAndInAllAndExpire) {
  int firstJob = 0;
  const auto create = [&](int client, int times) {
    const Command run = Guest(client, "/ipp/print/receipt", "job-operation.test",
                              "-d operation=Create-Job -d job=0 -d owner=cashier", times);
    static const std::regex status(R"(status-code = ([a-z-]+))");
    std::vector<std::string> statuses;
    for (std::sregex_iterator at(run.output.begin(), run.output.end(), status), end; at != end;
         ++at)
      statuses.push_back((*at)[1]);
    if (firstJob == 0) firstJob = AnsweredJobId(run.output);
    return statuses;
  };
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> made(kGuestHeld, "successful-ok");
  std::vector<std::string> first = made;
  first.push_back("server-error-service-unavailable");
  ASSERT_EQ(create(1, kGuestHeld + 1), first) << Log("app.log");
  // The answer comes whole however much of the document is still on its way.
  for (const std::string& sale : {std::string("NOT NOW\n"), std::string(1 << 20, 'x') + "\n"}) {
    std::ofstream(dir_ / "sale.txt") << sale;
    const Command printed = Guest(1, "/ipp/print/receipt", "print-job.test",
                                  "-f " + Quote(dir_ / "sale.txt") + " -d filetype=text/plain");
    EXPECT_NE(printed.output.find("server-error-service-unavailable"), std::string::npos)
        << sale.size() << " bytes: " << printed.output.substr(0, 2000);
  }
  for (int client = 2; client * kGuestHeld <= kGuestHeldAll; client++)
    ASSERT_EQ(create(client, kGuestHeld), made) << client;
  EXPECT_EQ(create(kClients, 1), std::vector<std::string>{"server-error-service-unavailable"});
  // An administrator's job is not a guest's.
  EXPECT_EQ(Admin("/ipp/print/receipt", "job-operation.test",
                  "-d operation=Create-Job -d job=0 -d owner=root")
                .status,
            0);
  ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kExpirySeconds))
      << "too slow to see the bound before the expiry";
  // Expired, they make room.
  EXPECT_TRUE(WaitUntil([&] { return create(kClients, 1)[0] == "successful-ok"; },
                        std::chrono::seconds(kExpirySeconds) + kGuard));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(kExpirySeconds));
  const Command expired =
      Admin("/ipp/print/receipt", "job-operation.test",
            "-d operation=Get-Job-Attributes -d owner=root -d job=" + std::to_string(firstJob));
  EXPECT_TRUE(IppHas(expired.output, "job-state", "canceled")) << expired.output;
  EXPECT_NE(expired.output.find("Held for " + std::to_string(kExpirySeconds) +
                                " seconds without a login: cancelled."),
            std::string::npos)
      << expired.output;
}

// CUPS on another machine: an everywhere queue on the app over ipps, which makes each job with
// Create-Job and Send-Document and asks about it on connections of its own.
TEST_F(GuestClients, CupsQueueOnAnotherMachinePrintsOverIpps) {
  const EverywhereQueue queue(AppUri(1, "ipps") + "/ipp/print/receipt", ClientSide(""));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  const std::string escpos =
      "\x1b"
      "E\x01PAID\n";
  std::ofstream(dir_ / "paid.bin", std::ios::binary) << escpos;
  ASSERT_EQ(queue.Print("", SOURCE_DIR "/examples/receipt.pdf").status, 0);
  const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
  EXPECT_EQ(printed.error, "");
  EXPECT_GT(printed.bands, 0);
  EXPECT_EQ(printed.cuts, 1);
  ASSERT_EQ(queue.Print("-o raw", dir_ / "paid.bin").status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + escpos + kCut)) << queue.JobsAndLog();
  // Both end completed in CUPS, which asks for no password, and nothing is left on the app.
  EXPECT_TRUE(WaitUntil([&] { return Shell(queue.server + "lpstat -o everywhere").output.empty(); },
                        kGuard))
      << queue.JobsAndLog();
  EXPECT_EQ(Shell(queue.server + "lpstat -W completed -o everywhere | wc -l").output, "2\n")
      << queue.JobsAndLog();
  const std::string log = ReadFile(queue.dir / "log/error_log");
  EXPECT_NE(log.find("Get-Job-Attributes: successful-ok"), std::string::npos) << log;
  const std::string options = Shell(queue.server + "lpoptions -p everywhere").output;
  EXPECT_EQ(options.find("auth-info-required"), std::string::npos) << options;
  const Command left = Admin("/ipp/print/receipt", "get-jobs.test");
  EXPECT_EQ(AnsweredJobId(left.output), 0) << left.output;
}

// A job cancelled in CUPS while it waits on the app: CUPS cancels it there too, as its owner.
TEST_F(GuestClients, CupsCancelsItsJobOnTheApp) {
  const auto pause = [](const char* operation) {
    return Admin("/ipp/print/receipt", "pause-printer.test",
                 std::string("-d operation=") + operation)
        .status;
  };
  ASSERT_EQ(pause("Pause-Printer"), 0);
  const EverywhereQueue queue(AppUri(1, "ipps") + "/ipp/print/receipt", ClientSide(""));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  std::ofstream(dir_ / "void.txt") << "CANCELLED SALE\n";
  ASSERT_EQ(queue.Print("-o raw", dir_ / "void.txt").status, 0);
  const auto onApp = [] {
    return Admin("/ipp/print/receipt", "job-operation.test",
                 "-d operation=Get-Jobs -d job=0 -d owner=root")
        .output;
  };
  ASSERT_TRUE(WaitUntil([&] {
    return IppHas(onApp(), "job-state", "pending");
  })) << onApp()
      << queue.JobsAndLog();
  ASSERT_EQ(Shell(queue.server + "cancel -a everywhere").status, 0);
  EXPECT_TRUE(WaitUntil([&] {
    return IppHas(onApp(), "job-state", "canceled");
  })) << onApp()
      << queue.JobsAndLog();
  // CUPS's backend may send Cancel-Job from both its threads; the first is the one that counts,
  // a second one is refused as for any job already ended.
  static const std::regex answer(R"(\] Cancel-Job ((successful|client-error|server-error)[a-z-]*))");
  const std::string log = Log("app.log");
  std::smatch first;
  ASSERT_TRUE(std::regex_search(log, first, answer)) << log;
  EXPECT_EQ(first[1], "successful-ok") << queue.JobsAndLog();
  // Nothing of it prints once the printer goes on: the next receipt is the next job's.
  ASSERT_EQ(pause("Resume-Printer"), 0);
  std::ofstream(dir_ / "next.txt") << "NEXT SALE\n";
  ASSERT_EQ(Admin("/ipp/print/receipt", "print-job.test",
                  "-f " + Quote(dir_ / "next.txt") + " -d filetype=text/plain")
                .status,
            0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "NEXT SALE\n" + kCut));
}

// A till's receipt, 32 columns, through an everywhere queue: the same bytes as the app's own
// text job, sent raw, or by a queue whose PPD passes text on.
TEST_F(GuestClients, TextThroughAnEverywhereQueueKeepsTheTillsColumns) {
  const std::string receipt =
      "CAFE VORN              #000123\n"
      "ESPRESSO x2                4.80\n"
      "CROISSANT x3               9.90\n"
      "--------------------------------\n"
      "TOTAL                     14.70\n";
  std::ofstream(dir_ / "till.txt") << receipt;
  const Command own = Admin("/ipp/print/receipt", "print-job.test",
                            "-f " + Quote(dir_ / "till.txt") + " -d filetype=text/plain");
  ASSERT_EQ(own.status, 0) << own.output;
  const std::string expected = NextJobBytes();
  EXPECT_EQ(ToHex(expected), ToHex(kPrologue + receipt + kCut));
  const EverywhereQueue queue(AppUri(1, "ipps") + "/ipp/print/receipt", ClientSide(""));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  ASSERT_EQ(queue.Print("-o raw", dir_ / "till.txt").status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(expected)) << queue.JobsAndLog();
  // Not raw, CUPS lays the text out itself and sends a picture of it.
  ASSERT_EQ(queue.Print("", dir_ / "till.txt").status, 0);
  EXPECT_GT(DecodePrintedRaster(NextJobBytes()).bands, 0) << queue.JobsAndLog();
  const fs::path ppd = queue.dir / "etc/ppd/everywhere.ppd";
  std::ofstream(ppd, std::ios::app) << "*cupsFilter2: \"text/plain text/plain 0 -\"\n";
  const Command textQueue = Shell(queue.server + "lpadmin -p everywhere -P " + Quote(ppd.string()));
  ASSERT_EQ(textQueue.status, 0) << textQueue.output;
  ASSERT_EQ(queue.Print("", dir_ / "till.txt").status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(expected)) << queue.JobsAndLog();
}

// A job that waits for its document when the app stops, and an older one queued behind a paused
// printer: both come back, the older one prints.
TEST_F(GuestClients, AWaitingJobLosesNoOlderJobOverARestart) {
  const auto pause = [](const char* operation) {
    return Admin("/ipp/print/receipt", "pause-printer.test",
                 std::string("-d operation=") + operation)
        .status;
  };
  ASSERT_EQ(pause("Pause-Printer"), 0);
  std::ofstream(dir_ / "older.txt") << "OLDER SALE\n";
  const Command older = Admin("/ipp/print/receipt", "print-job.test",
                              "-f " + Quote(dir_ / "older.txt") + " -d filetype=text/plain");
  ASSERT_EQ(older.status, 0) << older.output;
  const Command waiting = Guest(1, "/ipp/print/receipt", "job-operation.test",
                                "-d operation=Create-Job -d job=0 -d owner=cashier");
  const int held = AnsweredJobId(waiting.output);
  ASSERT_GT(held, 0) << waiting.output;
  Stop(app_);
  StartInNamespace();
  ASSERT_EQ(pause("Resume-Printer"), 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "OLDER SALE\n" + kCut)) << Log("app.log");
  const Command gone =
      Admin("/ipp/print/receipt", "job-operation.test",
            "-d operation=Get-Job-Attributes -d owner=root -d job=" + std::to_string(held));
  EXPECT_TRUE(IppHas(gone.output, "job-state", "aborted")) << gone.output;
}
