// vorn-printer-app as a service: the command line, the default folders across a crash and a stop,
// and clients on the LAN over TLS.
#include <sstream>

#include "app_default_folders.h"
#include "ipptool_output.h"

namespace {

// The command line, as an administrator on this machine uses it over the local socket.
class CommandLine : public PrinterApp {
 protected:
  // PAPPL's subcommands leave their option lists to the process's exit, which the sanitizer's
  // leak check would count against the app.
  static Command Run(const std::string& words) {
    return Shell("ASAN_OPTIONS=detect_leaks=0 " + Quote(dir_ / program_) + " " + words);
  }
};

TEST_F(CommandLine, SubmitsTextWithCopiesAndRefusesPdf) {
  std::ofstream(dir_ / "hello.txt") << "HELLO\n";
  const Command submit = Run("submit -d receipt -n 2 " + Quote(dir_ / "hello.txt"));
  ASSERT_EQ(submit.status, 0) << submit.output;
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "HELLO\n" + kCut + "HELLO\n" + kCut));
  const Command pdf = Run("submit -d receipt " SOURCE_DIR "/examples/receipt.pdf");
  EXPECT_NE(pdf.status, 0);
  EXPECT_NE(pdf.output.find("PDF and PostScript are not printed directly"), std::string::npos)
      << pdf.output;
  // Over IPP, a PDF is refused with the Print-Job, not accepted and aborted.
  for (const char* format : {"application/octet-stream", "application/pdf"}) {
    const Command ipp =
        Ipp("/ipp/print/receipt", "print-job.test",
            "-f " SOURCE_DIR "/examples/receipt.pdf -d filetype=" + std::string(format));
    EXPECT_NE(ipp.output.find("client-error-attributes-or-values-not-supported"), std::string::npos)
        << ipp.output;
    EXPECT_EQ(IppCount(ipp.output, "job-id"), 0) << format;
  }
}

// Another user's command line is refused by the server's local socket, and says so: the server
// runs. The program is copied where that user may run it, under the name its socket goes by.
TEST_F(CommandLine, TellsAnotherUserTheServerRefusedIt) {
  const ReadableFolder folder;
  const fs::path program = folder.path() / program_;
  fs::copy_file(BIN_DIR "/vorn-printer-app", program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  for (const char* words : {"status -d receipt", "printers", "jobs -d receipt"}) {
    const Command run = Shell("cd / && ASAN_OPTIONS=detect_leaks=0 runuser -u nobody -- " +
                              Quote(program) + " " + words);
    EXPECT_NE(run.status, 0) << words;
    EXPECT_NE(run.output.find("The server refused the connection: its local socket is for root "
                              "and the members of the admin group."),
              std::string::npos)
        << words << ": " << run.output;
    EXPECT_EQ(run.output.find("not running"), std::string::npos) << run.output;
  }
  EXPECT_EQ(Run("status -d receipt").status, 0);  // root's goes through
}

TEST_F(CommandLine, DeletesAPrinterByName) {
  const std::string port = ReadFile(dir_ / "printer/port");
  ASSERT_EQ(
      Run("add -d spare -m vorn_58mm -v socket://127.0.0.1:" + port.substr(0, port.find('\n')))
          .status,
      0);
  ASSERT_NE(Run("printers").output.find("spare"), std::string::npos);
  const Command removed = Run("delete -d spare");
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(Run("printers").output.find("spare"), std::string::npos);
  const Command missing = Run("delete -d nosuch");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find("no such printer"), std::string::npos) << missing.output;
}

TEST_F(CommandLine, StatusAndOptionsSayWhatTheyShould) {
  SetPaper("out");
  ASSERT_TRUE(WaitUntil([] { return Reasons().find("media-empty") != std::string::npos; }, kGuard));
  const std::string status = Run("status -d receipt").output;
  EXPECT_TRUE(
      std::regex_search(status, std::regex(R"(^Running, idle since .* GMT: media-empty\.\n$)")))
      << status;
  SetPaper("ok");
  const std::string options = Run("options -d receipt").output;
  for (const char* line : {"  -o receipt-cut=job (default)\n", "  -o receipt-cut=none\n",
                           "  -o cash-drawer=none (default)\n", "  -o cash-drawer=after\n"})
    EXPECT_NE(options.find(line), std::string::npos) << options;
}

TEST_F(AppAtDefaultFolders, QueuedJobsSurviveACrashAndAStop) {
  const fs::path root = MakeTempDir("vorn-app-default");
  const std::string before = Shell("ls -d /tmp/pappl* 2>/dev/null | sort").output;
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, ReadFile(dir_ / "printer/port")));
  ASSERT_EQ(PauseTill(port, "Pause-Printer"), 0);
  std::ofstream(root / "queued.txt") << "QUEUED\n";
  const Command queued = OwnIpp(port, "/ipp/print/till", "print-job.test",
                                "-f " + Quote(root / "queued.txt") + " -d filetype=text/plain");
  ASSERT_GT(JobId(queued.output), 0) << queued.output;
  // A crash, then a start: the job is still queued. A stop with it queued is quick.
  ASSERT_TRUE(WaitUntil([&] {
    return fs::exists(root / "lib/vorn-printer-app.state") &&
           ReadFile(root / "lib/vorn-printer-app.state").find("Job ") != std::string::npos;
  }));
  kill(app, SIGKILL);
  waitpid(app, nullptr, 0);
  app = StartOwnApp(root, port);
  const auto start = std::chrono::steady_clock::now();
  kill(app, SIGTERM);
  EXPECT_TRUE(
      WaitUntil([&] { return waitpid(app, nullptr, WNOHANG) == app; }, std::chrono::seconds(10)))
      << Shell("grep -E \"Stopping|Saving|Starting|E \\\\[\" " + Quote(root / "app.log") +
               " | tail -8")
             .output;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  app = StartOwnApp(root, port);
  ASSERT_EQ(PauseTill(port, "Resume-Printer"), 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "QUEUED\n" + kCut));
  Stop(app);
  for (int n = 1; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
    if (!seen_.count(n) &&
        ReadFile(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")).find("QUEUED") !=
            std::string::npos)
      ADD_FAILURE() << "printed twice";
  EXPECT_EQ(Shell("ls -d /tmp/pappl* 2>/dev/null | sort").output, before);
  ForgetOwnApp(root);
}

// Kills at many moments of a burst of submissions, each right after a save began: the state file
// is always whole, and the printer and every queued job are back after the start. The printer is
// one that nothing answers at, so that every job stays queued.
TEST_F(AppAtDefaultFolders, KillsDuringABurstLeaveTheStateWhole) {
  const fs::path root = MakeTempDir("vorn-app-burst");
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, std::to_string(FreePort())));  // a printer that nothing answers at
  std::ofstream(root / "sale.txt") << "SALE\n";
  const fs::path state = root / "lib/vorn-printer-app.state";
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(state).find("</Printer>\n") != std::string::npos; }));
  const auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
  };
  size_t queued = 0;
  for (int round = 0; round < 6; round++) {
    const size_t saves = count(ReadFile(root / "app.log"), "Saving system state");
    const pid_t burst = Spawn(  // a session of its own: its last ipptool goes with it
        {"/usr/bin/setsid", "/bin/sh", "-c",
         "for i in 1 2 3 4 5 6 7 8 9 10; do ipptool -t -f " + Quote(root / "sale.txt") +
             " -d filetype=text/plain " +
             Quote("ipp://localhost:" + std::to_string(port) + "/ipp/print/till") +
             " print-job.test; done"},
        root / "burst.out");
    ASSERT_TRUE(WaitUntil(
        [&] {
          return count(ReadFile(root / "app.log"), "Saving system state") >=
                 saves + 1 + round % 4;
        },
        kGuard))
        << round;
    kill(-burst, SIGKILL);
    kill(app, SIGKILL);
    waitpid(app, nullptr, 0);
    waitpid(burst, nullptr, 0);
    const std::string saved = ReadFile(state);
    ASSERT_GE(saved.size(), 11u) << round;
    EXPECT_EQ(saved.substr(saved.size() - 11), "</Printer>\n") << round;
    const size_t jobs = count(saved, "\nJob ");
    EXPECT_GE(jobs, queued) << round;  // none lost
    queued = jobs;
    app = StartOwnApp(root, port);
    // Every job whose document was saved with it is queued again (one still arriving is not).
    size_t whole = 0;
    std::istringstream lines(saved);
    for (std::string line; std::getline(lines, line);)
      whole += line.rfind("Job ", 0) == 0 && line.find(" filename=\"") != std::string::npos;
    const std::string printer =
        OwnIpp(port, "/ipp/print/till", "get-printer-attributes.test").output;
    EXPECT_EQ(IppValue(printer, "queued-job-count"), std::to_string(whole))
        << round << ": " << whole << " saved whole";
  }
  EXPECT_GT(queued, 0u);
  Stop(app);
  ForgetOwnApp(root);
}

// A SIGKILL in the middle of a job on a printer that takes its bytes slowly: after the next start
// the job prints again, whole, once, and the log says so.
TEST_F(AppAtDefaultFolders, AJobCutOffByACrashPrintsAgainOnce) {
  const fs::path root = MakeTempDir("vorn-app-crash");
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, ReadFile(dir_ / "printer/port")));
  std::string text;
  for (int line = 0; text.size() < (8u << 20); line++)
    text += "CRASH LINE " + std::to_string(line) + "\n";
  std::ofstream(root / "long.txt") << text;
  std::ofstream(dir_ / "printer/slow");
  const Command sent = OwnIpp(port, "/ipp/print/till", "print-job.test",
                              "-f " + Quote(root / "long.txt") + " -d filetype=text/plain");
  const int id = JobId(sent.output);
  ASSERT_GT(id, 0) << sent.output;
  const auto connection = [](int n) {
    return dir_ / ("printer/connection-" + std::to_string(n) + ".bin");
  };
  int cut = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (int n = 1; fs::exists(connection(n)); n++)
          if (!seen_.count(n) && fs::file_size(connection(n)) > (64u << 10)) cut = n;
        return cut > 0;
      },
      kGuard));
  // The state file knows the job is printing.
  ASSERT_TRUE(WaitUntil([&] {
    return ReadFile(root / "lib/vorn-printer-app.state").find("state=\"5\"") != std::string::npos;
  }));
  kill(app, SIGKILL);
  waitpid(app, nullptr, 0);
  fs::remove(dir_ / "printer/slow");
  ASSERT_TRUE(WaitUntil([&] {
    return fs::exists(dir_ / ("printer/connection-" + std::to_string(cut) + ".done"));
  }));
  EXPECT_LT(fs::file_size(connection(cut)), text.size());  // cut off
  for (int n = 1; fs::exists(connection(n)); n++) seen_.insert(n);
  app = StartOwnApp(root, port);
  const std::string again = NextJobBytes();
  EXPECT_TRUE(again == kPrologue + text + kCut) << "not whole: " << again.size() << " bytes";
  EXPECT_TRUE(WaitUntil([&] {
    return IppHas(OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/job-state.test",
                         "-d job=" + std::to_string(id))
                      .output,
                  "job-state", "completed");
  }));
  EXPECT_NE(ReadFile(root / "app.log")
                .find("The job was printing when the app stopped: it prints again from its start."),
            std::string::npos);
  Stop(app);
  for (int n = 1; fs::exists(connection(n)); n++)
    if (!seen_.count(n) && ReadFile(connection(n)).find("CRASH LINE") != std::string::npos)
      ADD_FAILURE() << "printed twice";
  ForgetOwnApp(root);
}

// The log on standard error, as `server > app.log 2>&1` leaves it: a file past PAPPL's rotation
// size must hold up no request (PAPPL would rotate the file it cannot rename, inside its own lock).
TEST_F(AppAtDefaultFolders, ALogOnStandardErrorPastOneMegabyteHoldsNothingUp) {
  const fs::path root = dir_ / "stderr-log";
  fs::create_directories(root);
  std::ofstream(root / "app.out") << std::string((1 << 20) + 1, 'x') << "\n";
  const int port = FreePort();
  const pid_t pid = StartOwnApp(root, port, "-");
  for (int request = 0; request < 2; request++)
    EXPECT_EQ(OwnIpp(port, "/ipp/system", SOURCE_DIR "/tests/printer_app/system-attributes.test")
                  .status,
              0)
        << request;
  EXPECT_GT(fs::file_size(root / "app.out"), size_t(1 << 20) + 2);  // it logged, and kept the file
  Stop(pid);
  ForgetOwnApp(root);
}

// A stop while a job prints on a printer that takes its bytes slowly waits for the receipt, which
// ends whole and cut; a stop with nothing printing ends within 2 s.
TEST_F(AppAtDefaultFolders, AStopFinishesTheReceiptAndAnIdleStopIsQuick) {
  const fs::path root = MakeTempDir("vorn-app-stop");
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, ReadFile(dir_ / "printer/port")));
  const std::string text(10 << 20, 's');  // more than the connection's buffers hold
  std::ofstream(root / "stop.txt") << text;
  std::ofstream(dir_ / "printer/slow");
  const int id = JobId(OwnIpp(port, "/ipp/print/till", "print-job.test",
                              "-f " + Quote(root / "stop.txt") + " -d filetype=text/plain")
                           .output);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (int n = 1; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
          if (!seen_.count(n) &&
              fs::file_size(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")) > 4096)
            return true;
        return false;
      },
      kGuard));
  ASSERT_TRUE(IppHas(OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/job-state.test",
                            "-d job=" + std::to_string(id))
                         .output,
                     "job-state", "processing"));
  kill(app, SIGTERM);
  // The printer takes the rest at full speed: on the slow one the 10 MiB could outlast the 8 s
  // the app waits for a job, and the receipt would be cut short by the test's clock.
  fs::remove(dir_ / "printer/slow");
  EXPECT_TRUE(WaitUntil([&] { return waitpid(app, nullptr, WNOHANG) == app; },
                        std::chrono::seconds(15)));  // the app waits up to 8 s for a job
  EXPECT_TRUE(NextJobBytes() == kPrologue + text + kCut) << "not whole and cut";
  app = StartOwnApp(root, port);
  const auto start = std::chrono::steady_clock::now();
  kill(app, SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return waitpid(app, nullptr, WNOHANG) == app; },
                        std::chrono::seconds(10)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ForgetOwnApp(root);
}

// The app opened to the LAN (server-name=*, TLS), tried from the machine's network address. It runs
// in a mount namespace whose /etc/cups (PAPPL's certificate) and accounts are the test's: the
// account `vorntest`, in lpadmin, with the password "shop-secret".
class LanClients : public PrinterApp {
 protected:
  static void SetUpTestSuite() {
    PrinterApp::SetUpTestSuite();
    root_ = MakeTempDir("vorn-app-lan");
    fs::create_directories(root_ / "cups/ssl");
    fs::create_directories(root_ / "home");
    WriteTestAccounts(root_);
    const std::string address = Shell("hostname -I | cut -d' ' -f1").output;
    address_ = address.substr(0, address.find_first_of(" \n"));
    lanPort_ = FreePort();
    const fs::path own = dir_ / (program_ + "-lan");
    fs::create_symlink(BIN_DIR "/vorn-printer-app", own);
    std::string mounts = "mount --bind " + Quote(root_ / "cups") + " /etc/cups";
    for (const char* file : {"passwd", "shadow", "group"})
      mounts += " && mount --bind " + Quote(root_ / file) + " /etc/" + file;
    lan_ = Spawn({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                  mounts + " && exec " + Quote(own) + " server -o server-name=* -o server-port=" +
                      std::to_string(lanPort_) + " -o spool-directory=" + Quote(root_ / "spool") +
                      " -o log-file=" + Quote(root_ / "app.log") + " -o log-level=debug"},
                 root_ / "app.out");
    // Up over plain IPP first, then one TLS request, which makes PAPPL's certificate (slowly
    // under the sanitizers): two at once would each make one.
    ASSERT_TRUE(WaitUntil([] {
      return Lan("", "/ipp/system", "system-attributes.test", "", "ipp").status == 0;
    })) << ReadFile(root_ / "app.out");
    const Command tls = Lan("", "/ipp/system", "system-attributes.test", "-T 120");
    ASSERT_EQ(tls.status, 0) << tls.output << ReadFile(root_ / "app.out");
  }

  static void TearDownTestSuite() {
    Stop(lan_);
    std::error_code gone;
    fs::remove("/run/" + program_ + "-lan.sock", gone);
    fs::remove("/run/" + program_ + "-lan.sock.lock", gone);  // and the app's lock beside it
    fs::remove_all(root_);
    PrinterApp::TearDownTestSuite();
  }

  // ipptool from the network address, over TLS, as `credentials` (user:password) or as nobody.
  static Command Lan(const std::string& credentials, const std::string& path,
                     const std::string& test, const std::string& words = "",
                     const std::string& scheme = "ipps") {
    const std::string file =
        test.find('/') == std::string::npos ? SOURCE_DIR "/tests/printer_app/" + test : test;
    const std::string who = credentials.empty() ? "" : credentials + "@";
    return Shell("HOME=" + Quote(root_ / "home") + " ipptool -tv " + words + " " +
                 Quote(scheme + "://" + who + address_ + ":" + std::to_string(lanPort_) + path) +
                 " " + Quote(file));
  }

  static inline fs::path root_;
  static inline pid_t lan_ = -1;
  static inline int lanPort_ = 0;
  static inline std::string address_;
};

TEST_F(LanClients, OnlyAnAdministratorsPasswordAdministers) {
  const std::string printerPort = ReadFile(dir_ / "printer/port");
  const std::string create = "-d name=lan -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                             printerPort.substr(0, printerPort.find('\n'));
  for (const char* stranger : {"", "vorntest:wrong", "nobody:shop-secret"}) {
    const Command refused = Lan(stranger, "/ipp/system", "create-printer.test", create);
    EXPECT_NE(refused.status, 0) << stranger;
    EXPECT_NE(refused.output.find("client-error-not-authenticated"), std::string::npos)
        << refused.output;
  }
  const Command admin = Lan("vorntest:shop-secret", "/ipp/system", "create-printer.test", create);
  EXPECT_EQ(admin.status, 0) << admin.output;
  // The web page too, even with a session value read from another page.
  const std::string page = "https://" + address_ + ":" + std::to_string(lanPort_) + "/lan/";
  EXPECT_EQ(Shell("curl -ks -o /dev/null -w '%{http_code}' -d 'session=x&action=pause-printer' " +
                  Quote(page))
                .output,
            "401");
  EXPECT_EQ(Shell("curl -ks -o /dev/null -w '%{http_code}' -u vorntest:shop-secret " + Quote(page))
                .output,
            "200");
}

TEST_F(LanClients, AStrangerPrintsButOpensNoDrawer) {
  const std::string printerPort = ReadFile(dir_ / "printer/port");
  const Command created = Lan("vorntest:shop-secret", "/ipp/system", "create-printer.test",
                              "-d name=till -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                                  printerPort.substr(0, printerPort.find('\n')));
  ASSERT_EQ(created.status, 0) << created.output << ReadFile(root_ / "app.out");
  std::ofstream(dir_ / "lan.txt") << "LAN SALE\n" << std::string("\x1bp\0\x19\xfa", 5);
  const Command print =
      Lan("", "/ipp/print/till", SOURCE_DIR "/tests/printer_app/print-receipt.test",
          "-f " + Quote(dir_ / "lan.txt") +
              " -d filetype=text/plain -d cut=job -d drawer=before -d copies=1");
  ASSERT_EQ(print.status, 0) << print.output;
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "LAN SALE\n" + kCut));
}

}  // namespace
