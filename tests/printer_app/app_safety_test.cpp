// vorn-printer-app as a shop leaves it running: strangers on the machine and on the network,
// damaged documents, a restart after a crash, a stop with jobs queued, printer defaults and the
// command line.
#include <sys/stat.h>

#include "app_fixture.h"

namespace {

const std::string kPulse("\x1bp\0\x19\xfa", 5);

std::string AsNobody(const std::string& command) {
  return Shell("runuser -u nobody -- " + command).output;
}

std::string HeldJobTest() { return SOURCE_DIR "/tests/printer_app/print-held.test"; }

// The first job id in ipptool's output, 0 for none.
int JobId(const std::string& output) {
  const size_t at = output.find("job-id (integer) = ");
  return at == std::string::npos ? 0 : atoi(output.c_str() + at + 19);
}

TEST_F(PrinterApp, AnotherLocalUserCannotAdminister) {
  const std::string system = Quote(Uri("/ipp/system"));
  EXPECT_NE(AsNobody("ipptool -tv -d id=1 " + system +
                     " " SOURCE_DIR "/tests/printer_app/delete-printer.test")
                .find("client-error-forbidden"),
            std::string::npos);
  for (const char* operation : {"Disable-Printer", "Pause-Printer"})
    EXPECT_NE(AsNobody("ipptool -tv -d operation=" + std::string(operation) + " " +
                       Quote(Uri("/ipp/print/receipt")) +
                       " " SOURCE_DIR "/tests/printer_app/pause-printer.test")
                  .find("client-error-forbidden"),
              std::string::npos)
        << operation;
  EXPECT_NE(AsNobody("ipptool -tv -d cut=none -d drawer=after " + Quote(Uri("/ipp/print/receipt")) +
                     " " SOURCE_DIR "/tests/printer_app/set-defaults.test")
                .find("client-error-forbidden"),
            std::string::npos);
  // The web page's forms, with a session value read as any client reads it.
  const std::string page = Quote("http://localhost:" + std::to_string(port_) + "/receipt/");
  EXPECT_EQ(AsNobody("curl -s -o /dev/null -w '%{http_code}' " + page), "403");
  EXPECT_EQ(AsNobody("curl -s -o /dev/null -w '%{http_code}' -d 'session=x&action=pause-printer' " +
                     page),
            "403");
  // The local socket, which PAPPL asks nothing of, is closed to other users.
  const std::string socket = "/run/" + program_ + ".sock";
  struct stat info {};
  ASSERT_EQ(stat(socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  EXPECT_NE(
      Shell("runuser -u nobody -- curl -s --unix-socket " + Quote(socket) + " http://localhost/")
          .status,
      0);
  EXPECT_EQ(Ipp("/ipp/print/receipt", "get-printer-attributes.test").status, 0);  // still there
}

TEST_F(PrinterApp, OnlyAdministratorsOpenTheDrawer) {
  std::ofstream(dir_ / "sale.txt") << "SALE 3.00\n";
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const Command run = Shell("runuser -u nobody -- ipptool -tv -f " + Quote(dir_ / "sale.txt") +
                            " -d filetype=text/plain -d cut=job -d drawer=before -d copies=1 " +
                            Quote(Uri("/ipp/print/receipt")) +
                            " " SOURCE_DIR "/tests/printer_app/print-receipt.test");
  ASSERT_GT(JobId(run.output), 0) << run.output;
  EXPECT_EQ(FinalState(JobId(run.output)), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "SALE 3.00\n" + kCut));
}

TEST_F(PrinterApp, OtherPeoplesJobsAreNeitherShownNorCancelled) {
  std::ofstream(dir_ / "order.txt") << "ORDER 12\n";
  const Command held = Shell("ipptool -tv -f " + Quote(dir_ / "order.txt") + " " +
                             Quote(Uri("/ipp/print/receipt")) + " " + HeldJobTest());
  const int id = JobId(held.output);
  ASSERT_GT(id, 0) << held.output;
  const std::string printer = Quote(Uri("/ipp/print/receipt"));
  const std::string listed =
      AsNobody("ipptool -tv " + printer + " " SOURCE_DIR "/tests/printer_app/get-jobs.test");
  EXPECT_EQ(listed.find("alice-private-order"), std::string::npos) << listed;
  EXPECT_NE(AsNobody("ipptool -tv -d job=" + std::to_string(id) + " " + printer +
                     " " SOURCE_DIR "/tests/printer_app/cancel-job.test")
                .find("client-error-forbidden"),
            std::string::npos);
  EXPECT_NE(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/get-jobs.test")
                .output.find("alice-private-order"),
            std::string::npos);
  EXPECT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/cancel-job.test",
                "-d job=" + std::to_string(id))
                .status,
            0);
  EXPECT_EQ(FinalState(id), "canceled");
}

// At its defaults the app listens on loopback alone: the machine's network address finds nothing.
TEST_F(PrinterApp, NothingListensOnTheNetworkAddress) {
  const std::string address = Shell("hostname -I | cut -d' ' -f1").output;
  ASSERT_FALSE(address.empty());
  const std::string url = "http://" + address.substr(0, address.find_first_of(" \n")) + ":" +
                          std::to_string(port_) + "/";
  EXPECT_EQ(Shell("curl -s -o /dev/null -w '%{http_code}' --max-time 5 " + Quote(url)).output,
            "000");
}

TEST_F(PrinterApp, DamagedDocumentsAbortAndTheNextJobPrints) {
  ASSERT_EQ(Shell("pdftoppm -r 100 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "whole") +
                  " && pdftoppm -r 100 -jpeg -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "whole"))
                .status,
            0);
  const auto cut = [&](const fs::path& from, const std::string& to, double share) {
    const std::string bytes = ReadFile(from);
    std::ofstream(dir_ / to, std::ios::binary) << bytes.substr(0, bytes.size() * share);
    return dir_ / to;
  };
  std::string garbage = ReadFile(dir_ / "whole.png").substr(0, 33);  // signature and header
  garbage += std::string(4000, '\x5a');
  std::ofstream(dir_ / "garbage.png", std::ios::binary) << garbage;
  const struct {
    fs::path file;
    std::string format;
  } cases[] = {
      {cut(dir_ / "whole.png", "half.png", 0.5), "image/png"},
      {dir_ / "garbage.png", "image/png"},
      {cut(dir_ / "whole.jpg", "half.jpg", 0.5), "image/jpeg"},
      {cut(WritePwgRaster(dir_ / "whole.pwg"), "half.pwg", 0.6), "image/pwg-raster"},
  };
  for (const auto& c : cases) {
    const int id = PrintJob(c.file, c.format);
    ASSERT_GT(id, 0) << c.file;
    const std::string state = FinalState(id);
    EXPECT_TRUE(state == "aborted" || state == "completed") << c.file << ": " << state;
  }
  EXPECT_LT(fs::file_size(dir_ / "app.log"), 4u << 20);
  std::ofstream(dir_ / "next.txt") << "NEXT\n";
  const int next = PrintJob(dir_ / "next.txt", "text/plain");
  EXPECT_EQ(FinalState(next), "completed");
  const int id = PrintJob(dir_ / "half.png", "image/png");
  EXPECT_EQ(FinalState(id), "aborted");
  EXPECT_NE(ReadFile(dir_ / "app.log").find("The PNG image is damaged"), std::string::npos);
}

TEST_F(PrinterApp, AddPrinterAndDevicesWorkWithoutAvahi) {
  const std::string page = "http://localhost:" + std::to_string(port_) + "/addprinter";
  const Command add = Shell("curl -s " + Quote(page));
  EXPECT_EQ(add.status, 0);
  EXPECT_NE(add.output.find("Add Printer"), std::string::npos) << add.output;
  EXPECT_EQ(Shell(Quote(dir_ / program_) + " devices").status, 0);
  EXPECT_EQ(Ipp("/ipp/print/receipt", "get-printer-attributes.test").status, 0);
}

// PAPPL 1.3 keeps printer defaults of vendor attributes but never hands them to a job.
TEST_F(PrinterApp, PrinterDefaultsApplyToJobsThatNameNoChoice) {
  const auto setDefaults = [&](const char* cut, const char* drawer) {
    return Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/set-defaults.test",
               std::string("-d cut=") + cut + " -d drawer=" + drawer)
        .status;
  };
  ASSERT_EQ(setDefaults("none", "after"), 0);
  std::ofstream(dir_ / "plain.txt") << "PLAIN\n";
  const int id = PrintJob(dir_ / "plain.txt", "text/plain");
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "PLAIN\n" + kPulse));
  ASSERT_EQ(setDefaults("job", "none"), 0);
}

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
    EXPECT_EQ(ipp.output.find("job-id (integer)"), std::string::npos) << format;
  }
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

// An app of its own at the default folders, in a mount namespace whose /var/spool and /var/lib are
// the test's, so that the machine's own stay untouched.
class AppAtDefaultFolders : public PrinterApp {
 protected:
  pid_t StartOwnApp(const fs::path& root, int port) {
    fs::create_directories(root / "spool");
    fs::create_directories(root / "lib");
    const std::string command =
        "mount --bind " + Quote(root / "spool") + " /var/spool && mount --bind " +
        Quote(root / "lib") + " /var/lib && exec " + Quote(OwnProgram()) +
        " server -o server-port=" + std::to_string(port) + " -o server-options=no-tls" +
        " -o log-file=" + Quote(root / "app.log") + " -o log-level=debug";
    const pid_t pid =
        Spawn({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", command},
              root / "app.out");
    EXPECT_TRUE(WaitUntil([&] {
      return OwnIpp(port, "/ipp/system", SOURCE_DIR "/tests/printer_app/system-attributes.test")
                 .status == 0;
    })) << ReadFile(root / "app.out");
    return pid;
  }

  static Command OwnIpp(int port, const std::string& path, const std::string& test,
                        const std::string& words = "") {
    return Shell("ipptool -tv " + words + " " +
                 Quote("ipp://localhost:" + std::to_string(port) + path) + " " + Quote(test));
  }

  // A name of its own: PAPPL's local socket is named after the program.
  static fs::path OwnProgram() {
    const fs::path own = dir_ / (program_ + "-own");
    if (!fs::exists(own)) fs::create_symlink(BIN_DIR "/vorn-printer-app", own);
    return own;
  }
};

TEST_F(AppAtDefaultFolders, QueuedJobsSurviveACrashAndAStop) {
  const fs::path root = MakeTempDir("vorn-app-default");
  const std::string before = Shell("ls -d /tmp/pappl* 2>/dev/null | sort").output;
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  const std::string printerPort = ReadFile(dir_ / "printer/port");
  ASSERT_EQ(OwnIpp(port, "/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                   "-d name=till -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                       printerPort.substr(0, printerPort.find('\n')))
                .status,
            0);
  const auto pause = [&](const char* operation) {
    return OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/pause-printer.test",
                  std::string("-d operation=") + operation)
        .status;
  };
  ASSERT_EQ(pause("Pause-Printer"), 0);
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
  ASSERT_EQ(pause("Resume-Printer"), 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "QUEUED\n" + kCut));
  Stop(app);
  for (int n = 1; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
    if (!seen_.count(n) &&
        ReadFile(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")).find("QUEUED") !=
            std::string::npos)
      ADD_FAILURE() << "printed twice";
  EXPECT_EQ(Shell("ls -d /tmp/pappl* 2>/dev/null | sort").output, before);
  std::error_code gone;
  fs::remove("/run/" + OwnProgram().filename().string() + ".sock", gone);
  fs::remove_all(root);
}

}  // namespace

namespace {

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
  return -1;
}

// Every job the printer received on connections since `from`, in order.
std::vector<std::string> PrintedSince(const fs::path& folder, int from) {
  std::vector<std::string> texts;
  for (int n = from; fs::exists(folder / ("connection-" + std::to_string(n) + ".bin")); n++) {
    // PAPPL keeps the connection open while jobs are queued: one can carry several.
    const std::string bytes = ReadFile(folder / ("connection-" + std::to_string(n) + ".bin"));
    for (size_t at = bytes.find(kPrologue); at != std::string::npos;) {
      const size_t next = bytes.find(kPrologue, at + kPrologue.size());
      texts.push_back(bytes.substr(at, next - at));
      at = next;
    }
  }
  return texts;
}

// The till's rush hour: ten clients at once, twenty jobs each, in two rounds.
TEST_F(PrinterApp, TenClientsAtOncePrintEveryJobOnceAndInOrder) {
  int first = 1;
  while (fs::exists(dir_ / ("printer/connection-" + std::to_string(first) + ".bin"))) first++;
  const fs::path jobs = dir_ / "rush";
  fs::create_directories(jobs);
  const auto round = [&](int from, int to) {
    std::string clients;
    for (int c = 0; c < 10; c++) {
      std::string loop;
      for (int j = from; j < to; j++) {
        const fs::path file = jobs / ("c" + std::to_string(c) + "-" + std::to_string(j) + ".txt");
        std::ofstream(file) << "client " << c << " job " << j << "\n";
        loop += "ipptool -t -f " + Quote(file) + " -d filetype=text/plain " +
                Quote(Uri("/ipp/print/receipt")) + " print-job.test >/dev/null && ";
      }
      clients += "(" + loop + "true) & ";
    }
    return Shell(clients + "wait").status;
  };
  const auto printed = [&](size_t count) {
    return WaitUntil([&] { return PrintedSince(dir_ / "printer", first).size() >= count; },
                     std::chrono::seconds(120));
  };
  ASSERT_EQ(round(0, 2), 0);
  ASSERT_TRUE(printed(20)) << PrintedSince(dir_ / "printer", first).size();
  const long afterFirstRound = ResidentKiB(app_);
  ASSERT_EQ(round(2, 20), 0);
  ASSERT_TRUE(printed(200)) << PrintedSince(dir_ / "printer", first).size();
  const std::vector<std::string> texts = PrintedSince(dir_ / "printer", first);
  EXPECT_EQ(texts.size(), 200u);
  int next[10] = {};
  for (const std::string& text : texts) {
    int c = -1, j = -1;
    ASSERT_EQ(sscanf(text.c_str() + kPrologue.size(), "client %d job %d", &c, &j), 2) << text;
    ASSERT_TRUE(c >= 0 && c < 10);
    EXPECT_EQ(j, next[c]) << "client " << c;  // each job once, each client's in order
    next[c] = j + 1;
    EXPECT_EQ(text, kPrologue + "client " + std::to_string(c) + " job " + std::to_string(j) + "\n" +
                        kCut);
  }
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer's quarantine holds freed memory on purpose; the plain build shows the app's own.
  EXPECT_LE(ResidentKiB(app_), afterFirstRound * 11 / 10) << afterFirstRound;
#endif
  for (int n = first; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
    seen_.insert(n);
}

}  // namespace

namespace {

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
    for (const char* file : {"passwd", "shadow", "group"})
      fs::copy_file(fs::path("/etc") / file, root_ / file);
    std::ofstream(root_ / "passwd", std::ios::app)
        << "vorntest:x:4242:4242::/nonexistent:/usr/sbin/nologin\n";
    std::ofstream(root_ / "shadow", std::ios::app)
        << "vorntest:$6$vorntest$VzWIfBGlPGFwNO6GFtreq4gdOzNuUnaSoyqmlPeczT.ZRaBmzgCJNdRZZgOSC05khkZS"
           "p0ZSbPj1/ocOXTsT.1:20000:0:99999:7:::\n";
    std::string groups = ReadFile(root_ / "group");
    const size_t lpadmin = groups.find("\nlpadmin:");
    ASSERT_NE(lpadmin, std::string::npos);
    const size_t end = groups.find('\n', lpadmin + 1);
    groups.insert(end, groups[end - 1] == ':' ? "vorntest" : ",vorntest");
    std::ofstream(root_ / "group") << groups << "vorntest:x:4242:\n";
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
                      std::to_string(lanPort_) + " -o spool-directory=" +
                      Quote(root_ / "spool") + " -o log-file=" + Quote(root_ / "app.log") +
                      " -o log-level=debug"},
                 root_ / "app.out");
    ASSERT_TRUE(WaitUntil([] { return Lan("", "/ipp/system", "system-attributes.test").status == 0; }))
        << ReadFile(root_ / "app.out");
  }

  static void TearDownTestSuite() {
    Stop(lan_);
    std::error_code gone;
    fs::remove("/run/" + program_ + "-lan.sock", gone);
    fs::remove_all(root_);
    PrinterApp::TearDownTestSuite();
  }

  // ipptool from the network address, over TLS, as `credentials` (user:password) or as nobody.
  static Command Lan(const std::string& credentials, const std::string& path,
                     const std::string& test, const std::string& words = "") {
    const std::string file = test.find('/') == std::string::npos
                                 ? SOURCE_DIR "/tests/printer_app/" + test
                                 : test;
    const std::string who = credentials.empty() ? "" : credentials + "@";
    return Shell("HOME=" + Quote(root_ / "home") + " ipptool -tv " + words + " " +
                 Quote("ipps://" + who + address_ + ":" + std::to_string(lanPort_) + path) + " " +
                 Quote(file));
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
  ASSERT_EQ(Lan("vorntest:shop-secret", "/ipp/system", "create-printer.test",
                "-d name=till -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                    printerPort.substr(0, printerPort.find('\n')))
                .status,
            0);
  std::ofstream(dir_ / "lan.txt") << "LAN SALE\n";
  const Command print = Lan("", "/ipp/print/till", SOURCE_DIR "/tests/printer_app/print-receipt.test",
                            "-f " + Quote(dir_ / "lan.txt") +
                                " -d filetype=text/plain -d cut=job -d drawer=before -d copies=1");
  ASSERT_EQ(print.status, 0) << print.output;
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "LAN SALE\n" + kCut));
}

}  // namespace
