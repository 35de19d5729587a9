// The LAN of a test's own for clients without a login: the app and its fake printer in a network
// and mount namespace (its /etc/cups the test's), the clients in a second network namespace, joined
// by veth pairs 10.88.K.1 (the app) - 10.88.K.2 (client K): client K is the one that connects to
// 10.88.K.1, so that one namespace holds as many clients as there are pairs.
#pragma once

#include "app_fixture.h"
#include "ipptool_output.h"

inline constexpr int kClients = 5;
inline constexpr int kExpirySeconds = 20;                 // the app's held-job-expiry here
inline constexpr int kPort = 8000;                        // the namespace is the app's own
inline constexpr int kGuestHeld = 4, kGuestHeldAll = 16;  // the app's bounds

inline std::string NetOf(pid_t pid) {
  std::error_code failed;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/net", failed).string();
}

// The job-id of the first answer in ipptool's report (the requests are shown too).
inline int AnsweredJobId(const std::string& report) {
  const size_t answer = report.find("RECEIVED:");
  return answer == std::string::npos ? 0 : static_cast<int>(IppInteger(report, "job-id", answer));
}

class GuestClients : public PrinterApp {
 protected:
  static void SetUpTestSuite() {
    dir_ = MakeTempDir("vorn-app-guests");
    seen_.clear();  // an earlier suite's printer numbered its connections too
    for (const char* folder : {"printer", "spool", "cups/ssl", "home"})
      fs::create_directories(dir_ / folder);
    SetPaper("ok");
    appSide_ =
        Spawn({"/usr/bin/unshare", "--net", "--mount", "--propagation", "private", "/bin/sh", "-c",
               "ip link set lo up && mount --bind " + Quote(dir_ / "cups") +
                   " /etc/cups && touch " + Quote(dir_ / "ready") + " && exec sleep infinity"},
              dir_ / "namespaces.log");
    ASSERT_TRUE(WaitUntil([] { return fs::exists(dir_ / "ready"); })) << Log("namespaces.log");
    clientSide_ = Spawn({"/usr/bin/nsenter", "-t", std::to_string(appSide_), "-m",
                         "/usr/bin/unshare", "--net", "/bin/sleep", "infinity"},
                        dir_ / "namespaces.log");
    ASSERT_TRUE(WaitUntil([] {
      return NetOf(clientSide_) != NetOf(getpid()) && NetOf(clientSide_) != NetOf(appSide_) &&
             ReadFile("/proc/" + std::to_string(clientSide_) + "/comm") == "sleep\n";
    })) << Log("namespaces.log");
    std::string links = "set -e; ";
    for (int k = 1; k <= kClients; k++) {
      const std::string n = std::to_string(k);
      links += "nsenter -t " + std::to_string(appSide_) + " -n sh -ec 'ip link add a" + n +
               " type veth peer name b" + n + "; ip addr add 10.88." + n + ".1/24 dev a" + n +
               "; ip link set a" + n + " up; ip link set b" + n + " netns " +
               std::to_string(clientSide_) + "'; ";
      links += ClientSide("sh -ec 'ip addr add 10.88." + n + ".2/24 dev b" + n + "; ip link set b" +
                          n + " up'") +
               "; ";
    }
    const Command linked = Shell(links + ClientSide("ip link set lo up"));
    ASSERT_EQ(linked.status, 0) << linked.output;
    printer_ = Spawn({"/usr/bin/nsenter", "-t", std::to_string(appSide_), "-n", "-m",
                      BIN_DIR "/fake-network-printer", dir_ / "printer"},
                     dir_ / "printer.log");
    ASSERT_TRUE(WaitUntil([] { return fs::exists(dir_ / "printer/port"); })) << "no fake printer";
    // PAPPL names its local socket (/run/NAME.sock) after the program.
    program_ = "vorn-app-guests-" + std::to_string(getpid());
    fs::create_symlink(BIN_DIR "/vorn-printer-app", dir_ / program_);
    StartInNamespace();
    // One TLS request first, which makes PAPPL's certificate (slowly under the sanitizers).
    const Command tls = Guest(1, "/ipp/system", "system-attributes.test", "-T 120");
    ASSERT_EQ(tls.status, 0) << tls.output << Log("app.out");
    const std::string printerPort = ReadFile(dir_ / "printer/port");
    const Command create =
        Admin("/ipp/system", "create-printer.test",
              "-d name=receipt -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                  printerPort.substr(0, printerPort.find('\n')));
    ASSERT_EQ(create.status, 0) << create.output;
  }

  static void TearDownTestSuite() {
    Stop(app_);
    Stop(printer_);
    Stop(clientSide_);
    Stop(appSide_);
    std::error_code gone;
    fs::remove("/run/" + program_ + ".sock", gone);
    fs::remove("/run/" + program_ + ".sock.lock", gone);  // and the app's lock beside it
    fs::remove_all(dir_);
  }

  // The app in its namespace, up once it answers.
  static void StartInNamespace() {
    std::vector<std::string> command = {
        "/usr/bin/nsenter", "-t", std::to_string(appSide_), "-n", "-m", dir_ / program_,
        "server", "-o", "server-name=*", "-o", "server-port=" + std::to_string(kPort),
        "-o", "spool-directory=" + std::string(dir_ / "spool"), "-o",
        "log-file=" + std::string(dir_ / "app.log"), "-o", "log-level=debug", "-o",
        "held-job-expiry=" + std::to_string(kExpirySeconds)};
    command.insert(command.end(), serverOptions_.begin(), serverOptions_.end());
    app_ = Spawn(command, dir_ / "app.out");
    ASSERT_TRUE(WaitUntil([] {
      return Admin("/ipp/system", "system-attributes.test").status == 0;
    })) << Log("app.out");
  }

  static std::string Log(const char* name) { return ReadFile(dir_ / name); }

  // A command in the clients' namespace (and the app's mount namespace: its /etc/cups).
  static std::string ClientSide(const std::string& command) {
    return "nsenter -t " + std::to_string(clientSide_) + " -n -m " + command;
  }

  // ipptool as root in the app's namespace, on localhost: an administrator.
  static Command Admin(const std::string& path, const std::string& test,
                       const std::string& words = "") {
    return Shell("HOME=" + Quote(dir_ / "home") + " nsenter -t " + std::to_string(appSide_) +
                 " -n -m ipptool -tv " + words + " " +
                 Quote("ipp://localhost:" + std::to_string(kPort) + path) + " " +
                 Quote(OwnOrIpptoolTest(SOURCE_DIR "/tests/printer_app", test)));
  }

  // ipptool from client K, over TLS, without a login; the test `times` times on one connection.
  static Command Guest(int client, const std::string& path, const std::string& test,
                       const std::string& words = "", int times = 1) {
    std::string files;
    const std::string file = Quote(OwnOrIpptoolTest(SOURCE_DIR "/tests/printer_app", test));
    for (int i = 0; i < times; i++) files += " " + file;
    return Shell(
        "HOME=" + Quote(dir_ / "home") + " " +
        ClientSide("ipptool -tv " + words + " " + Quote(AppUri(client, "ipps") + path) + files));
  }

  static std::string AppUri(int client, const std::string& scheme) {
    return scheme + "://10.88." + std::to_string(client) + ".1:" + std::to_string(kPort);
  }

  // One operation on job `id` as `user` from client K: the status ipptool saw, and the output.
  static std::pair<std::string, std::string> OnJob(int client, const std::string& operation, int id,
                                                   const std::string& user = "cashier") {
    const Command run =
        Guest(client, "/ipp/print/receipt", "job-operation.test",
              "-d operation=" + operation + " -d job=" + std::to_string(id) + " -d owner=" + user);
    static const std::regex status(R"(status-code = ([a-z-]+))");
    static const std::regex expected(R"(got ([a-z-]+)\))");
    std::smatch found;
    if (std::regex_search(run.output, found, status) ||
        std::regex_search(run.output, found, expected))
      return {found[1], run.output};
    return {"", run.output};
  }

  static inline pid_t appSide_ = -1, clientSide_ = -1;
  static inline std::vector<std::string> serverOptions_;  // a derived suite's own, set first
};
