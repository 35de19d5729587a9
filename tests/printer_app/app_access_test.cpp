// vorn-printer-app as an attacker meets it: a shop's server at its default folders, opened to the
// LAN (server-name=*, TLS, PAM logins) with one till allowed the drawer, tried from the LAN's
// addresses and by `nobody` on the machine. It runs in a network and mount namespace of the test's
// own: addresses 10.77.0.1 (the server's), 10.77.0.2 (the till) and 10.77.0.3 (a stranger) on a
// veth pair, each the source of the connections made to it (a client that names 10.77.0.3 comes
// from 10.77.0.3), and /run, /var/lib, /var/spool, /etc/cups and the accounts bound to the test's
// folders, so that nothing of the machine is touched.
#include <cups/cups.h>
#include <grp.h>
#include <sys/stat.h>

#include "app_fixture.h"
#include "ipptool_output.h"

namespace {

const std::string kPulse("\x1bp\0\x19\xfa", 5);
constexpr char kProgram[] = "vorn-printer-app";  // the packaged name: /run/vorn-printer-app.sock

// `text` as one word of sh.
std::string Word(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// An IPP request as a client sends it, `document` after it.
std::string IppMessage(ipp_t* request, const std::string& document = "") {
  std::string bytes;
  ippSetState(request, IPP_STATE_IDLE);
  ipp_state_t state;
  while ((state = ippWriteIO(
              &bytes,
              [](void* out, ipp_uchar_t* data, size_t length) -> ssize_t {
                static_cast<std::string*>(out)->append(reinterpret_cast<char*>(data), length);
                return static_cast<ssize_t>(length);
              },
              1, nullptr, request)) != IPP_STATE_DATA &&
         state != IPP_STATE_ERROR) {
  }
  ippDelete(request);
  return bytes + document;
}

ipp_t* Request(ipp_op_t operation, const std::string& printerUri) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  return request;
}

// The status-code of an IPP response, -1 for none.
int IppStatus(const std::string& response) {
  if (response.size() < 8) return -1;
  return (static_cast<unsigned char>(response[2]) << 8) | static_cast<unsigned char>(response[3]);
}

class ShopLan : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = MakeTempDir("vorn-app-shop");
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    for (const char* folder :
         {"run", "lib", "spool", "cups/ssl", "home", "etc", "tests", "printer"})
      fs::create_directories(root_ / folder);
    fs::permissions(root_ / "etc", fs::perms::owner_all);
    // What `nobody` runs, readable wherever the build is.
    fs::copy_file(BIN_DIR "/vorn-printer-app", root_ / kProgram);
    for (const auto& test : fs::directory_iterator(SOURCE_DIR "/tests/printer_app"))
      if (test.path().extension() == ".test")
        fs::copy_file(test.path(), root_ / "tests" / test.path().filename());
    WriteTestAccounts(root_ / "etc");
    holder_ = Spawn(
        {"/usr/bin/unshare", "--net", "--mount", "--propagation", "private", "/bin/sh", "-c",
         "set -e; ip link set lo up; ip link add shop type veth peer name lan; for a in 1 2 3; do "
         "ip addr add 10.77.0.$a/24 dev shop; done; ip link set shop up; ip link set lan up; "
         "for a in 2 3; do ip route replace local 10.77.0.$a dev shop table local proto kernel "
         "scope host src 10.77.0.$a; done; "
         "mount --bind " +
             Word(root_ / "run") + " /run; mount --bind " + Word(root_ / "lib") +
             " /var/lib; mount --bind " + Word(root_ / "spool") + " /var/spool; mount --bind " +
             Word(root_ / "cups") + " /etc/cups; for f in passwd shadow group; do mount --bind " +
             Word(root_ / "etc") + "/$f /etc/$f; done; touch " + Word(root_ / "ready") +
             "; exec sleep 100000"},
        root_ / "holder.log");
    ASSERT_TRUE(WaitUntil([] { return fs::exists(root_ / "ready"); }))
        << ReadFile(root_ / "holder.log");
    WritePrinterState(root_ / "printer", "ok");
    printer_ =
        Spawn(Inside({BIN_DIR "/fake-network-printer", root_ / "printer"}), root_ / "printer.log");
    ASSERT_TRUE(WaitUntil([] { return fs::exists(root_ / "printer/port"); })) << "no fake printer";
    app_ = StartServer();
    ASSERT_TRUE(Ready()) << ReadFile(root_ / "app.out");
    // One TLS request first, which makes PAPPL's certificate (slowly under the sanitizers).
    const Command tls = Ipp("10.77.0.1", "", "/ipp/system", "system-attributes.test", "-T 120");
    ASSERT_EQ(tls.status, 0) << tls.output;
    const std::string port = ReadFile(root_ / "printer/port");
    const Command created = Local("/ipp/system", "create-printer.test",
                                  "-d name=till -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                                      port.substr(0, port.find('\n')));
    ASSERT_EQ(created.status, 0) << created.output;
  }

  static void TearDownTestSuite() {
    std::ofstream(root_ / "race/stop");  // ends a test's loop that an assertion left running
    Stop(app_);
    Stop(printer_);
    Stop(holder_);
    if (getenv("KEEP") == nullptr) fs::remove_all(root_);
  }

  // A command's words run inside the test's namespaces.
  static std::vector<std::string> Inside(std::vector<std::string> words) {
    words.insert(words.begin(),
                 {"/usr/bin/nsenter", "-t", std::to_string(holder_), "-n", "-m", "--"});
    return words;
  }
  static Command In(const std::string& command) {
    return Shell("nsenter -t " + std::to_string(holder_) + " -n -m -- sh -c " + Word(command));
  }

  // The server at its defaults but for the LAN: every address, TLS, the till allowed the drawer.
  static pid_t StartServer(const std::string& more = "", const std::string& log = "app.out") {
    std::vector<std::string> words = {(root_ / kProgram).string(),
                                      "server",
                                      "-o",
                                      "server-name=*",
                                      "-o",
                                      "server-port=8000",
                                      "-o",
                                      // whole addresses and names: 10.77.0.3 is neither
                                      // "10.77.0." nor "10.77.0.33"
                                      "drawer-clients=10.77.0.,10.77.0.33,10.77.0.2,vornclerk",
                                      "-o",
                                      "log-file=" + (root_ / "app.log").string(),
                                      "-o",
                                      "log-level=debug"};
    std::istringstream extra(more);
    for (std::string word; extra >> word;) words.push_back(word);
    return Spawn(Inside(words), root_ / log);
  }

  static bool Ready() {
    return WaitUntil([] { return Local("/ipp/system", "system-attributes.test").status == 0; },
                     kGuard);
  }

  // ipptool as root on the machine, over localhost.
  static Command Local(const std::string& path, const std::string& test,
                       const std::string& words = "") {
    return In("HOME=" + Word(root_ / "home") + " ipptool -tv " + words + " " +
              Word("ipp://localhost:8000" + path) + " " +
              Word(OwnOrIpptoolTest(root_ / "tests", test)));
  }

  // ipptool from a LAN address over TLS, logged in as `credentials` (user:password) or not.
  static Command Ipp(const std::string& from, const std::string& credentials,
                     const std::string& path, const std::string& test,
                     const std::string& words = "") {
    const std::string who = credentials.empty() ? "" : credentials + "@";
    return In("HOME=" + Word(root_ / "home") + " ipptool -tv " + words + " " +
              Word("ipps://" + who + from + ":8000" + path) + " " +
              Word(OwnOrIpptoolTest(root_ / "tests", test)));
  }

  // curl from a LAN address to the server, over TLS; the status and the body.
  static Command Curl(const std::string& from, const std::string& options,
                      const std::string& path) {
    return In("curl -sk --max-time 20 " + options + " " + Word("https://" + from + ":8000" + path));
  }

  // The printer's value of the attribute, "" when it has none.
  static std::string Attribute(const std::string& name) {
    return IppValue(Local("/ipp/print/till", "receipt-defaults.test").output, name);
  }

  static std::string NextJobBytes() { return NextJobBytesIn(root_ / "printer", seen_); }

  static mode_t Mode(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  static inline fs::path root_;
  static inline pid_t holder_ = -1, printer_ = -1, app_ = -1;
  static inline std::set<int> seen_;
};

// The drawer follows the address of the connection, whatever Host header the client writes.
TEST_F(ShopLan, TheDrawerFollowsTheConnectionsAddressNotItsHostHeader) {
  ipp_t* job = Request(IPP_OP_PRINT_JOB, "ipps://10.77.0.2:8000/ipp/print/till");
  ippAddString(job, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "text/plain");
  ippAddString(job, IPP_TAG_JOB, IPP_TAG_KEYWORD, "cash-drawer", nullptr, "before");
  std::ofstream(root_ / "forged.ipp", std::ios::binary) << IppMessage(job, "FORGED SALE\n");
  const Command forged = Curl("10.77.0.3",
                              "-H 'Content-Type: application/ipp' -H 'Host: 10.77.0.2:8000' "
                              "--data-binary @" +
                                  Word(root_ / "forged.ipp"),
                              "/ipp/print/till");
  ASSERT_EQ(IppStatus(forged.output), IPP_STATUS_OK) << ToHex(forged.output);
  const std::string stranger = NextJobBytes();
  EXPECT_NE(stranger.find("FORGED SALE\n"), std::string::npos) << ToHex(stranger);
  EXPECT_EQ(stranger.find(kPulse), std::string::npos) << ToHex(stranger);
  std::ofstream(root_ / "sale.txt") << "TILL SALE\n";
  const Command till = Ipp("10.77.0.2", "", "/ipp/print/till", "print-receipt.test",
                           "-f " + Word(root_ / "sale.txt") +
                               " -d filetype=text/plain -d cut=job -d drawer=before -d copies=1");
  ASSERT_EQ(till.status, 0) << till.output;
  const std::string listed = NextJobBytes();
  EXPECT_NE(listed.find(kPulse), std::string::npos) << ToHex(listed);
  EXPECT_NE(listed.find("TILL SALE\n"), std::string::npos) << ToHex(listed);
  // drawer-clients names users too: a listed account that logs in from an unlisted address (the
  // login sent with the request, as ipptool sends it only when asked).
  ipp_t* clerkJob = Request(IPP_OP_PRINT_JOB, "ipps://10.77.0.1:8000/ipp/print/till");
  ippAddString(clerkJob, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               "text/plain");
  ippAddString(clerkJob, IPP_TAG_JOB, IPP_TAG_KEYWORD, "cash-drawer", nullptr, "before");
  std::ofstream(root_ / "clerk.ipp", std::ios::binary) << IppMessage(clerkJob, "CLERK SALE\n");
  const Command clerk = Curl("10.77.0.3",
                             "-u vornclerk:shop-secret -H 'Content-Type: application/ipp' "
                             "--data-binary @" +
                                 Word(root_ / "clerk.ipp"),
                             "/ipp/print/till");
  ASSERT_EQ(IppStatus(clerk.output), IPP_STATUS_OK) << ToHex(clerk.output);
  const std::string named = NextJobBytes();
  EXPECT_NE(named.find(kPulse), std::string::npos) << ToHex(named);
  EXPECT_NE(named.find("CLERK SALE\n"), std::string::npos) << ToHex(named);
}

// `nobody` connects to the local socket again and again while the server restarts: it never
// connects, and its Pause-Printer never gets through. The admin group's subcommands still work.
TEST_F(ShopLan, TheLocalSocketIsClosedToOthersFromItsFirstMoment) {
  fs::create_directories(root_ / "race");
  fs::permissions(root_ / "race", fs::perms::all);
  std::ofstream(root_ / "pause.ipp", std::ios::binary)
      << IppMessage(Request(IPP_OP_PAUSE_PRINTER, "ipp://localhost/ipp/print/till"));
  fs::permissions(root_ / "pause.ipp", fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
  const std::string race = (root_ / "race").string();
  const pid_t nobody = Spawn(
      Inside({"/usr/bin/timeout", "300", "/usr/sbin/runuser", "-u", "nobody", "--", "/bin/sh", "-c",
              "while [ ! -e " + race +
                  "/stop ]; do curl -s --max-time 5 --unix-socket "
                  "/run/vorn-printer-app.sock -H 'Content-Type: application/ipp' --data-binary @" +
                  (root_ / "pause.ipp").string() +
                  " http://localhost/ipp/print/till | od -An "
                  "-tx1 -N4 >>" +
                  race + "/answers; echo >>" + race + "/tries; done"}),
      root_ / "race.log");
  for (int restart = 0; restart < 10; restart++) {
    Stop(app_);
    app_ = StartServer();
    ASSERT_TRUE(Ready()) << ReadFile(root_ / "app.out");
  }
  std::ofstream(root_ / "race/stop");
  EXPECT_TRUE(WaitUntil([&] { return waitpid(nobody, nullptr, WNOHANG) == nobody; }, kGuard));
  const std::string tries = ReadFile(root_ / "race/tries");
  EXPECT_GT(std::count(tries.begin(), tries.end(), '\n'), 10) << ReadFile(root_ / "race.log");
  EXPECT_EQ(ReadFile(root_ / "race/answers").find_first_not_of(" \n"), std::string::npos)
      << "nobody was answered: " << ReadFile(root_ / "race/answers");
  EXPECT_NE(Attribute("printer-state"), "") << "no printer";
  EXPECT_EQ(Attribute("printer-state").find("stopped"), std::string::npos)
      << Attribute("printer-state");
  // Root and the admin group's members find the socket; nobody does not.
  struct stat socket {};
  ASSERT_EQ(stat((root_ / "run/vorn-printer-app.sock").c_str(), &socket), 0);
  EXPECT_EQ(socket.st_mode & 0777, 0660u);
  EXPECT_EQ(socket.st_gid, getgrnam("lpadmin")->gr_gid);
  const std::string program = Word(root_ / kProgram);
  for (const char* who : {"root", "vorntest"}) {
    const Command status = In("ASAN_OPTIONS=detect_leaks=0 runuser -u " + std::string(who) +
                              " -- " + program + " status -d till");
    EXPECT_EQ(status.status, 0) << who << ": " << status.output;
    EXPECT_EQ(status.output.rfind("Running, idle since ", 0), 0u) << who << ": " << status.output;
  }
  const Command stranger =
      In("ASAN_OPTIONS=detect_leaks=0 runuser -u nobody -- " + program + " status -d till");
  EXPECT_NE(stranger.status, 0) << stranger.output;
}

// The state file and the spool are root's; a stranger's subscriptions carry no one's job.
TEST_F(ShopLan, JobNamesAndOwnersArePrivate) {
  const Command subscribed = Ipp("10.77.0.3", "", "/ipp/print/till", "subscribe.test");
  ASSERT_EQ(subscribed.status, 0) << subscribed.output;
  const std::string strangers = IppValue(subscribed.output, "notify-subscription-id");
  ASSERT_NE(strangers, "") << subscribed.output;
  const Command own = Local("/ipp/print/till", "subscribe.test");
  const std::string roots = IppValue(own.output, "notify-subscription-id");
  ASSERT_NE(roots, "") << own.output;
  std::ofstream(root_ / "payroll.txt") << "PAYROLL\n";
  const Command held =
      Local("/ipp/print/till", "print-held.test", "-f " + Word(root_ / "payroll.txt"));
  const int id = JobId(held.output);
  ASSERT_GT(id, 0) << held.output;
  // The files: root's alone.
  EXPECT_EQ(Mode(root_ / "lib/vorn-printer-app.state") & 077, 0u)
      << std::oct << Mode(root_ / "lib/vorn-printer-app.state");
  EXPECT_TRUE(WaitUntil([] {
    return ReadFile(root_ / "lib/vorn-printer-app.state").find("alice-private-order") !=
           std::string::npos;
  }));
  EXPECT_EQ(Mode(root_ / "spool/vorn-printer-app") & 077, 0u)
      << std::oct << Mode(root_ / "spool/vorn-printer-app");
  EXPECT_NE(In("runuser -u nobody -- cat /var/lib/vorn-printer-app.state").status, 0);
  for (const auto& [test, words] : std::vector<std::pair<std::string, std::string>>{
           {"notifications.test", "-d id=" + roots},
           {"job-subscription.test", "-d job=" + std::to_string(id)}}) {
    const Command refused = Ipp("10.77.0.3", "", "/ipp/print/till", test, words);
    EXPECT_NE(refused.output.find("client-error-not-authenticated"), std::string::npos)
        << test << ": " << refused.output;
    EXPECT_EQ(refused.output.find("alice-private-order"), std::string::npos) << refused.output;
  }
  const Command listed = Ipp("10.77.0.3", "", "/ipp/print/till", "get-subscriptions.test");
  EXPECT_FALSE(IppHas(listed.output, "notify-subscription-id", roots)) << listed.output;
  // Once the job ends, root's subscription has its news; the stranger's has no job's.
  EXPECT_EQ(Local("/ipp/print/till", "cancel-job.test", "-d job=" + std::to_string(id)).status, 0);
  EXPECT_TRUE(WaitUntil([&] {
    return IppHas(Local("/ipp/print/till", "notifications.test", "-d id=" + roots).output,
                  "notify-job-id", std::to_string(id));
  }));
  const Command news =
      Ipp("10.77.0.3", "", "/ipp/print/till", "notifications.test", "-d id=" + strangers);
  EXPECT_EQ(news.output.find("alice-private-order"), std::string::npos) << news.output;
  EXPECT_EQ(news.output.find("job-originating-user-name"), std::string::npos) << news.output;
  EXPECT_EQ(news.output.find("notify-job-id"), std::string::npos) << news.output;
}

// The web forms' token: one per session, never on a page that anyone may read, and a form posted
// from another site's page is refused even with it.
TEST_F(ShopLan, WebFormsRefuseCrossSiteRequests) {
  const std::string login = "-u vorntest:shop-secret ";
  const auto token = [&](const std::string& jar) {
    const std::string page =
        Curl("10.77.0.1", login + "-c " + Word(root_ / jar) + " -b " + Word(root_ / jar),
             "/till/printing")
            .output;
    const std::string mark = "name=\"session\" value=\"";
    const size_t at = page.find(mark);
    return at == std::string::npos ? "" : page.substr(at + mark.size(), 64);
  };
  const std::string first = token("first.jar"), second = token("second.jar");
  ASSERT_EQ(first.size(), 64u);
  ASSERT_EQ(second.size(), 64u);
  EXPECT_NE(first, second);
  EXPECT_EQ(Curl("10.77.0.3", "", "/").output.find(first), std::string::npos);
  const auto post = [&](const std::string& jar, const std::string& form,
                        const std::string& headers) {
    return Curl("10.77.0.1",
                login + "-b " + Word(root_ / jar) + " " + headers +
                    " -o /dev/null -w '%{http_code}' -d " + Word(form),
                "/till/printing")
        .output;
  };
  struct Case {
    std::string jar, token, headers, code;
  } cases[] = {
      {"first.jar", first, "-H 'Origin: https://evil.example'", "403"},
      {"first.jar", first, "-H 'Referer: http://evil.example/page'", "403"},
      // the same host on another port is another site
      {"first.jar", first, "-H 'Origin: https://10.77.0.1:8001'", "403"},
      {"first.jar", first, "-H 'Referer: http://10.77.0.1:631/admin'", "403"},
      {"second.jar", first, "-H 'Origin: https://10.77.0.1:8000'", "200"},  // another's token
      {"first.jar", "", "-H 'Origin: https://10.77.0.1:8000'", "200"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(post(c.jar, "session=" + c.token + "&cash-drawer=after", c.headers), c.code)
        << c.headers;
    EXPECT_EQ(Attribute("cash-drawer-default"), "none") << c.headers;
  }
  EXPECT_EQ(post("first.jar", "session=" + first + "&cash-drawer=after",
                 "-H 'Origin: https://10.77.0.1:8000'"),
            "200");
  EXPECT_EQ(Attribute("cash-drawer-default"), "after");
  // A value outside the keywords is refused by the form too.
  EXPECT_EQ(post("first.jar", "session=" + first + "&cash-drawer=always", ""), "200");
  EXPECT_EQ(Attribute("cash-drawer-default"), "after");
  EXPECT_EQ(Local("/ipp/print/till", "set-defaults.test", "-d cut=job -d drawer=none").status, 0);
}

// Guessing from an address slows down after three wrong passwords; a right password of someone who
// does not administer looks like a wrong one.
TEST_F(ShopLan, GuessedPasswordsAreSlowedAndLookAlike) {
  const std::string create = "-d name=guess -d driver=vorn_80mm -d device=socket://127.0.0.1:9";
  // A right password of an account that does not administer and a wrong one: the same answer, as
  // soon (PAPPL's failure delay, 1-2 s, is not slept; a bound, not a measure of speed). One request
  // each (ipptool asks again after a 401), the quicker of two, after a first connection.
  for (const char* login : {"vornclerk:shop-secret", "vorntest:wrong-0"}) {
    const Command refused = Ipp("10.77.0.3", login, "/ipp/system", "create-printer.test", create);
    EXPECT_NE(refused.output.find("client-error-not-authenticated"), std::string::npos)
        << login << ": " << refused.output;
  }
  std::chrono::steady_clock::duration took[2] = {std::chrono::hours(1), std::chrono::hours(1)};
  for (int round = 0; round < 2; round++)
    for (int right = 0; right < 2; right++) {
      const std::string login =
          right ? "vornclerk:shop-secret" : "vornclerk:wrong-" + std::to_string(round);
      const auto started = std::chrono::steady_clock::now();
      const Command page =
          Curl("10.77.0.3", "-u " + login + " -o /dev/null -w '%{http_code}'", "/till/printing");
      took[right] = std::min(took[right], std::chrono::steady_clock::now() - started);
      EXPECT_EQ(page.output, "401") << login;
    }
  EXPECT_LT(std::chrono::abs(took[0] - took[1]), std::chrono::milliseconds(600))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took[0]).count() << " ms and "
      << std::chrono::duration_cast<std::chrono::milliseconds>(took[1]).count() << " ms";
  // Guesses, each followed by the right password: once the waits grow past the time between two
  // tries, the right password is refused too, and answered at once.
  const auto resume = [](const std::string& from) {
    return Ipp(from, "vorntest:shop-secret", "/ipp/print/till", "pause-printer.test",
               "-d operation=Resume-Printer");
  };
  bool slowed = false;
  const auto started = std::chrono::steady_clock::now();
  for (int guess = 1; guess <= 12 && !slowed; guess++) {
    Ipp("10.77.0.3", "vorntest:wrong-" + std::to_string(guess), "/ipp/system",
        "create-printer.test", create);
    slowed = resume("10.77.0.3").output.find("client-error-not-authenticated") != std::string::npos;
  }
  EXPECT_TRUE(slowed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(90));  // none held
  // Another address is not slowed; this one gets its turn again within the longest wait.
  EXPECT_EQ(resume("10.77.0.2").status, 0);
  EXPECT_TRUE(WaitUntil([&] { return resume("10.77.0.3").status == 0; }, std::chrono::seconds(60)));
}

// After three free failures an address waits 1, 2, 4, 8 and 16 s after each failure, then never
// more than 30 s: the right password is refused unchecked until the wait has passed, and a guess
// checked once it has passed counts again. (The count is forgotten only after ten minutes without a
// failure, longer than a test may take: the last waits show it is not forgotten sooner.)
TEST_F(ShopLan, LoginSlowdownStopsGrowingAtThirtySeconds) {
  using std::chrono::milliseconds;
  const auto answer = [](const std::string& login) {
    return Curl("10.77.0.3", "-u " + login + " -o /dev/null -w '%{http_code}'", "/till/printing")
        .output;
  };
  int guess = 0;
  const auto fail = [&] {
    EXPECT_EQ(answer("vorntest:wrong-" + std::to_string(++guess)), "401") << guess;
    return std::chrono::steady_clock::now();
  };
  for (int free = 0; free < 2; free++) fail();
  auto failed = fail();
  for (const int wait : {1, 2, 4, 8, 16, 30, 30}) {
    std::chrono::steady_clock::time_point admitted;
    int tries = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
          tries++;
          const bool right = answer("vorntest:shop-secret") == "200";
          admitted = std::chrono::steady_clock::now();
          if (!right) std::this_thread::sleep_for(milliseconds(100));  // a pause between tries
          return right;
        },
        std::chrono::seconds(wait + 10)))
        << "after the wait of " << wait << " s";
    const auto took = std::chrono::duration_cast<milliseconds>(admitted - failed);
    EXPECT_GE(took, milliseconds(wait * 1000 - 300)) << took.count() << " ms for " << wait << " s";
    EXPECT_LT(took, milliseconds(wait * 1000 + 1800)) << took.count() << " ms for " << wait << " s";
    EXPECT_GT(tries, 1) << "refused unchecked first, after the wait of " << wait << " s";
    failed = fail();
  }
}

// Values outside an attribute's keywords, and copies over 100, are refused; Identify-Printer
// prints one line of the head's width.
TEST_F(ShopLan, OnlyValidValuesAreAccepted) {
  const std::string unsupported = "client-error-attributes-or-values-not-supported";
  const struct {
    std::string operation, cut, drawer, copies, status;
  } refused[] = {
      {"Print-Job", "sideways", "none", "1", unsupported},
      {"Validate-Job", "job", "always", "1", unsupported},
      {"Create-Job", "job", "", "1", "client-error-bad-request"},  // PAPPL's check of any keyword
      {"Print-Job", "job", "none", "101", unsupported},
  };
  std::ofstream(root_ / "bad.txt") << "BAD\n";
  for (const auto& c : refused) {
    const Command run = Ipp(
        "10.77.0.3", "", "/ipp/print/till",
        c.operation == "Print-Job" ? "print-receipt.test" : "receipt-options.test",
        "-f " + Word(root_ / "bad.txt") + " -d filetype=text/plain -d operation=" + c.operation +
            " -d cut=" + c.cut + " -d drawer=" + Word(c.drawer) + " -d copies=" + c.copies);
    EXPECT_NE(run.output.find("status-code = " + c.status), std::string::npos)
        << c.operation << " " << c.cut << " " << c.drawer << " " << c.copies << ": " << run.output;
    EXPECT_EQ(JobId(run.output), 0) << run.output;
  }
  // A vendor attribute takes one value: two, each valid alone, are refused too.
  const Command two = Ipp("10.77.0.3", "", "/ipp/print/till", "two-values.test");
  EXPECT_EQ(two.status, 0) << two.output;
  EXPECT_NE(two.output.find("receipt-cut (1setOf keyword) = job,page"), std::string::npos) << two.output;
  const Command most = Ipp("10.77.0.3", "", "/ipp/print/till", "receipt-options.test",
                           "-d operation=Validate-Job -d cut=page -d drawer=none -d copies=100");
  EXPECT_EQ(most.status, 0) << most.output;
  for (const char* cut : {"sideways", "''"}) {
    const Command defaults =
        Local("/ipp/print/till", "set-defaults.test", std::string("-d drawer=none -d cut=") + cut);
    EXPECT_NE(defaults.output.find("client-error-attributes-or-values-not-supported"),
              std::string::npos)
        << defaults.output;
    EXPECT_EQ(Attribute("receipt-cut-default"), "job");
  }
  const std::string message = "\x1bp" + std::string(1000, 'M');  // no command gets through either
  const Command identify =
      Ipp("10.77.0.3", "", "/ipp/print/till", "identify.test", "-d message=" + Word(message));
  EXPECT_EQ(identify.status, 0) << identify.output;
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex("\x1b@p" + std::string(47, 'M') + "\n" + kCut));
  // A printer prints and cuts its identification once a minute, whoever asks again.
  for (const char* from : {"10.77.0.3", "10.77.0.2"})
    EXPECT_EQ(Ipp(from, "", "/ipp/print/till", "identify.test", "-d message=again").status, 0);
  EXPECT_EQ(Local("/ipp/print/till", "identify.test", "-d message=again").status, 0);
  EXPECT_TRUE(WaitUntil([] {
    const std::string log = ReadFile(root_ / "app.log");
    size_t count = 0;
    for (size_t at = log.find("Not identified"); at != std::string::npos;
         at = log.find("Not identified", at + 1))
      count++;
    return count == 3;
  })) << ReadFile(root_ / "app.log").substr(0, 0);
}

// A second server on the same state file or socket says so and stops; the first goes on.
TEST_F(ShopLan, ASecondServerRefusesToStart) {
  const struct {
    std::string options, named;
  } cases[] = {
      {"-o server-port=8001", "/var/lib/vorn-printer-app.state"},
      {"-o server-port=8002 -o spool-directory=" + (root_ / "other").string(),
       "/run/vorn-printer-app.sock"},
  };
  for (const auto& c : cases) {
    const pid_t second = StartServer(c.options, "second.out");
    int status = 0;
    ASSERT_TRUE(WaitUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, kGuard));
    EXPECT_NE(status, 0);
    EXPECT_NE(ReadFile(root_ / "second.out")
                  .find("Another server is running on " + c.named + "; stop it first."),
              std::string::npos)
        << ReadFile(root_ / "second.out");
    fs::remove(root_ / "second.out");
  }
  EXPECT_EQ(Local("/ipp/system", "system-attributes.test").status, 0);
}

}  // namespace
