// The printer app's test fixture: the app on a free local port, with a fake network printer on
// 127.0.0.1 that records each connection, and helpers to print, wait and read what was printed.
#pragma once

#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "filter_runner.h"
#include "ipptool_output.h"
#include "printed_raster.h"
#include "shell.h"
#include "simple_pdf.h"

namespace fs = std::filesystem;
inline constexpr auto kGuard = std::chrono::seconds(30);
inline const std::string kPrologue =
    "\x1b@\x12#\x08";  // the app's default darkness: the filters' Standard


// A port free on 127.0.0.1 and on [::1] alike: the app listens on both for localhost, and a
// client that reaches "localhost" may take either, so a port that another test's app holds on one
// of them would send this test's requests there. It lies below the kernel's ephemeral range, where
// no client's outgoing connection can be holding it by the time the app binds it.
inline int FreePort() {
  static std::minstd_rand pick(getpid() ^ static_cast<unsigned>(time(nullptr)));
  for (int attempt = 0; attempt < 100; attempt++) {
    const int port = 20000 + static_cast<int>(pick() % 12000);
    const int v4 = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool v4Free = bind(v4, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const int v6 = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    address6.sin6_port = htons(port);
    const bool bothFree =
        v4Free && bind(v6, reinterpret_cast<sockaddr*>(&address6), sizeof address6) == 0;
    close(v6);
    close(v4);
    if (bothFree) return port;
  }
  ADD_FAILURE() << "no port free on both loopback addresses";
  return 0;
}

// The first job id in ipptool's output, 0 for none.
inline int JobId(const std::string& output) {
  return static_cast<int>(IppInteger(output, "job-id"));
}

// What the fake printer in `folder` received on the connection of the next job (one not in `seen`
// yet), after the paper queries that a job begins with (their count in `queries`): one that starts
// with ESC @ after them.
inline std::string NextJobBytesIn(const fs::path& folder, std::set<int>& seen,
                                  int* queries = nullptr) {
  std::string bytes;
  WaitUntil(
      [&] {
        for (int n = 1; fs::exists(folder / ("connection-" + std::to_string(n) + ".bin")); n++) {
          const std::string name = "connection-" + std::to_string(n);
          if (seen.count(n) || !fs::exists(folder / (name + ".done"))) continue;
          const std::string received = ReadFile(folder / (name + ".bin"));
          size_t start = 0;
          while (received.compare(start, kStatusQuestion.size(), kStatusQuestion) == 0)
            start += kStatusQuestion.size();
          if (received.compare(start, 2, "\x1b@") != 0) continue;
          seen.insert(n);
          bytes = received.substr(start);
          if (queries != nullptr) *queries = static_cast<int>(start / kStatusQuestion.size());
          return true;
        }
        return false;
      },
      kGuard);
  return bytes;
}

// The test's accounts in copies of /etc/passwd, shadow and group in `folder`: `vorntest` in
// lpadmin and `vornclerk` in no group of note, both with the password "shop-secret".
inline void WriteTestAccounts(const fs::path& folder) {
  for (const char* file : {"passwd", "shadow", "group"})
    fs::copy_file(fs::path("/etc") / file, folder / file);
  const char* hash =
      "$6$vorntest$VzWIfBGlPGFwNO6GFtreq4gdOzNuUnaSoyqmlPeczT.ZRaBmzgCJNdRZZgOSC05khkZSp0ZSbPj1/"
      "ocOXTsT.1";
  std::ofstream(folder / "passwd", std::ios::app)
      << "vorntest:x:4242:4242::/nonexistent:/usr/sbin/nologin\n"
      << "vornclerk:x:4243:4243::/nonexistent:/usr/sbin/nologin\n";
  std::ofstream(folder / "shadow", std::ios::app)
      << "vorntest:" << hash << ":20000:0:99999:7:::\n"
      << "vornclerk:" << hash << ":20000:0:99999:7:::\n";
  std::string groups = ReadFile(folder / "group");
  const size_t lpadmin = groups.find("\nlpadmin:");
  ASSERT_NE(lpadmin, std::string::npos);
  const size_t end = groups.find('\n', lpadmin + 1);
  groups.insert(end, groups[end - 1] == ':' ? "vorntest" : ",vorntest");
  std::ofstream(folder / "group") << groups << "vorntest:x:4242:\nvornclerk:x:4243:\n";
}

// The folder that every user may read, for what a test runs as another user: the clone itself may
// sit in a folder that user cannot enter (a home folder, a mktemp -d folder). Gone with the process.
class ReadableFolder {
 public:
  ReadableFolder() : path_(MakeTempDir("vorn-readable")) {
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~ReadableFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// An ipptool test file of tests/printer_app, copied into the readable folder.
inline std::string ReadableTestFile(const std::string& name) {
  static const ReadableFolder folder;
  const fs::path copy = folder.path() / name;
  fs::copy_file(SOURCE_DIR "/tests/printer_app/" + name, copy,
                fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);
  return copy;
}

// The test file `name` in `folder` (the project's own ipptool files), else ipptool's own.
inline std::string OwnOrIpptoolTest(const fs::path& folder, const std::string& name) {
  return fs::exists(folder / name) ? (folder / name).string() : name;
}

// A process's memory as /proc tells it: "VmRSS" now, "VmHWM" at its peak; -1 when unknown.
inline long MemoryKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return atol(line.c_str() + field.size() + 1);
  return -1;
}

class PrinterApp : public testing::Test {
 protected:
  static void SetUpTestSuite() { StartApp({}); }

  // The app with the fixture's server options and `extra` ones, and its printer "receipt".
  static void StartApp(const std::vector<std::string>& extra) {
    dir_ = MakeTempDir("vorn-app");
    seen_.clear();  // an earlier suite's printer numbered its connections too
    fs::create_directories(dir_ / "spool");
    ASSERT_TRUE(StartFakePrinter(BIN_DIR "/fake-network-printer", dir_ / "printer", "port", printer_))
        << "no fake printer";
    const std::string printerPort = ReadFile(dir_ / "printer/port");
    // PAPPL names its local socket (/run/NAME.sock, as root) after the program: a name of the
    // test's own keeps an installed service's socket, and the other tests', out of reach.
    program_ = "vorn-app-test-" + std::to_string(getpid());
    const fs::path program = dir_ / program_;
    fs::create_symlink(BIN_DIR "/vorn-printer-app", program);
    // Another test's app may take the port between the look and the bind: this app then listens
    // on one loopback address or none, and the other app would answer this test's requests.
    for (int attempt = 0; attempt < 5 && !ListensOnBoth(program, extra); attempt++) Stop(app_);
    ASSERT_EQ(ListenerOutcomes(), std::make_pair(2, 0)) << ReadFile(dir_ / "app.log");
    ASSERT_TRUE(WaitUntil([] {
      return Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/system-attributes.test").status == 0;
    })) << ReadFile(dir_ / "app.out");
    const Command create = Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                               "-d name=receipt -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                                   printerPort.substr(0, printerPort.find('\n')));
    ASSERT_EQ(create.status, 0) << create.output;
  }

  // The app on a new port, once it has bound or failed to bind both loopback addresses: true
  // when it listens on both.
  static bool ListensOnBoth(const fs::path& program, const std::vector<std::string>& extra) {
    port_ = FreePort();
    fs::remove(dir_ / "app.log");
    std::vector<std::string> command = {
        program, "server", "-o", "server-name=localhost", "-o",
        "server-port=" + std::to_string(port_), "-o", "server-options=no-tls", "-o",
        "spool-directory=" + std::string(dir_ / "spool"), "-o",
        "log-file=" + std::string(dir_ / "app.log"), "-o", "log-level=debug", "-o", "paper-poll=2"};
    command.insert(command.end(), extra.begin(), extra.end());
    app_ = Spawn(command, dir_ / "app.out");
    WaitUntil([] {
      const auto [listening, refused] = ListenerOutcomes();
      return listening + refused >= 2 || waitpid(app_, nullptr, WNOHANG) == app_;
    });
    const auto [listening, refused] = ListenerOutcomes();
    return listening == 2 && refused == 0;
  }

  // How many of the app's listeners were bound, and how many could not be.
  static std::pair<int, int> ListenerOutcomes() {
    const std::string log = ReadFile(dir_ / "app.log");
    const auto count = [&](const std::string& what) {
      int n = 0;
      for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) n++;
      return n;
    };
    return {count("Listening for connections on"), count("Unable to create listener socket")};
  }

  // Jobs of an earlier test in the same process are not this test's.
  void SetUp() override {
    for (int n = 1; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
      seen_.insert(n);
  }

  static void TearDownTestSuite() {
    Stop(app_);
    Stop(printer_);
    fs::remove_all(dir_);
    std::error_code gone;
    fs::remove("/run/" + program_ + ".sock", gone);  // PAPPL leaves its socket behind
    fs::remove("/run/" + program_ + ".sock.lock", gone);  // and the app's lock beside it
  }

  static void SetPaper(const std::string& state) { WritePrinterState(dir_ / "printer", state); }

  static std::string Uri(const std::string& path) {
    return "ipp://localhost:" + std::to_string(port_) + path;
  }

  static Command Ipp(const std::string& path, const std::string& test,
                     const std::string& words = "") {
    return Shell("ipptool -tv " + words + " " + Quote(Uri(path)) + " " + Quote(test));
  }

  // Prints `file` with Print-Job and returns the job's id, 0 when refused.
  static int PrintJob(const fs::path& file, const std::string& format,
                      const std::string& attributes = "",
                      const std::string& test = SOURCE_DIR
                      "/tests/printer_app/print-receipt.test") {
    const Command run = Ipp("/ipp/print/receipt", attributes.empty() ? "print-job.test" : test,
                            "-f " + Quote(file) + " -d filetype=" + format + " " + attributes);
    const int id = JobId(run.output);
    EXPECT_NE(id, 0) << run.output;
    return id;
  }

  // PAPPL accepts a job that it may abort later: the job's own final state counts.
  static std::string FinalState(int id, std::chrono::seconds guard = kGuard) {
    std::string state;
    WaitUntil(
        [&] {
          const std::string out =
              Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test",
                  "-d job=" + std::to_string(id))
                  .output;
          state = IppValue(out, "job-state");
          return state == "completed" || state == "aborted" || state == "canceled";
        },
        guard);
    return state;
  }

  // What the printer received on the connection of the next job, after the paper queries that
  // every job begins with (counted in queries_).
  static std::string NextJobBytes() { return NextJobBytesIn(dir_ / "printer", seen_, &queries_); }

  static std::string Reasons(const std::string& printer = "receipt") {
    const std::string out = Ipp("/ipp/print/" + printer, "get-printer-attributes.test").output;
    const size_t at = out.find("printer-state-reasons (");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
  }

  static inline fs::path dir_;
  static inline pid_t printer_ = -1, app_ = -1;
  static inline int port_ = 0;
  static inline std::string program_;
  static inline std::set<int> seen_;
  static inline int queries_ = 0;  // the paper queries before the last job's bytes
};

// A private CUPS scheduler with an everywhere queue on the app, as `lpadmin -m everywhere` makes
// it; `server` prefixes the commands that talk to it. `within` (nsenter ...) runs the scheduler and
// lpadmin on another machine, a namespace of the test's.
struct EverywhereQueue {
  fs::path dir = MakeTempDir("vorn-app-cups");  // its own folder: the filters run as lp
  std::string server = "CUPS_SERVER=" + Quote(dir / "cups.sock") + " ";
  Command started;

  explicit EverywhereQueue(const std::string& printerUri, const std::string& within = "") {
    started = Shell("DESTDIR=" + Quote(dir / "root") + " cmake --install " BUILD_DIR " && " +
                    within + SOURCE_DIR "/scripts/private-scheduler start " + Quote(dir) + " " +
                    Quote(dir / "root") + " " BIN_DIR "/record-backend && " + server + within +
                    "lpadmin -p everywhere -E -v " + printerUri + " -m everywhere");
    // lpadmin returns before the scheduler has loaded the queue's new PPD; a job sent in between
    // is aborted as "Unable to convert file 0 to printable format".
    if (started.status == 0 &&
        !WaitUntil(
            [&] {
              return ReadFile(dir / "log/error_log").find("Printer \"everywhere\" is now available") !=
                     std::string::npos;
            },
            kGuard))
      started.status = -1, started.output += "the everywhere queue never became available";
  }
  ~EverywhereQueue() {
    Shell(SOURCE_DIR "/scripts/private-scheduler stop " + Quote(dir));
    fs::remove_all(dir);
  }
  Command Print(const std::string& options, const fs::path& file) const {
    return Shell(server + "lp -d everywhere " + options + " " + Quote(file));
  }
  // What the scheduler says of its jobs, for a test that saw nothing printed.
  std::string JobsAndLog() const {
    return Shell(server + "lpstat -l -o everywhere").output +
           Shell("tail -n 60 " + Quote(dir / "log/error_log")).output;
  }
};

// PWG raster pages of `media` written with libcups, a page for each height; `fill` makes each line
// (the page's index, the row, the line of the header's bytes per line). `width`, when given, is
// the pages' width in dots instead of the media's; Apple raster with CUPS_RASTER_WRITE_APPLE.
inline fs::path WritePwgLines(
    const fs::path& path, const char* media, const std::string& type, int dpi,
    const std::vector<unsigned>& heights,
    const std::function<void(size_t page, unsigned y, std::string& line)>& fill,
    unsigned width = 0, cups_mode_t mode = CUPS_RASTER_WRITE_PWG) {
  cups_page_header2_t header;
  cupsRasterInitPWGHeader(&header, pwgMediaForPWG(media), type.c_str(), dpi, dpi, "one-sided",
                          nullptr);
  if (width > 0) {
    header.cupsWidth = width;
    header.cupsBytesPerLine = (width * header.cupsBitsPerPixel + 7) / 8;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = cupsRasterOpen(fd, mode);
  std::string line;
  for (size_t page = 0; page < heights.size(); page++) {
    header.cupsHeight = heights[page];
    cupsRasterWriteHeader2(raster, &header);
    for (unsigned y = 0; y < header.cupsHeight; y++) {
      line.assign(header.cupsBytesPerLine, '\xff');
      fill(page, y, line);
      cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(line.data()), line.size());
    }
  }
  cupsRasterClose(raster);
  close(fd);
  return path;
}

// PWG raster pages, white but for black rows from `barFrom` to `barTo`.
inline fs::path WritePwg(const fs::path& path, const char* media, const std::string& type, int dpi,
                         unsigned height, int pages = 1, unsigned barFrom = 0, unsigned barTo = 0) {
  return WritePwgLines(path, media, type, dpi, std::vector<unsigned>(pages, height),
                       [&](size_t, unsigned y, std::string& line) {
                         if (y >= barFrom && y < barTo) line.assign(line.size(), '\0');
                       });
}

// 8-bit grey pages of the 80 mm roll, 100 rows with a black bar of 20.
inline fs::path WritePwgRaster(const fs::path& path, int pages = 1) {
  return WritePwg(path, "om_80mm-roll_80x297mm", "sgray_8", 203, 100, pages, 40, 60);
}

// The sample documents that the IPP Everywhere suite names: JPEGs, PDF and PostScript made from the
// sample receipt and blank pages, PWG raster pages written with libcups (the suite skips most of
// them at 203 dpi, but reads every one).
inline void WriteEverywhereSamples(const fs::path& suite, const std::string& tests) {
  const std::string receipt = SOURCE_DIR "/examples/receipt.pdf";
  const Command made =
      Shell("cd " + Quote(suite) + " && pdftoppm -r 50 -jpeg -singlefile " + receipt +
            " color && " + "pdftoppm -r 50 -gray -jpeg -singlefile " + receipt + " gray");
  ASSERT_EQ(made.status, 0) << made.output;
  for (const auto& [name, width, height] :
       {std::tuple<const char*, int, int>{"document-a4", 210, 297},
        {"document-letter", 216, 279}}) {
    std::ofstream(suite / (std::string(name) + ".pdf"))
        << SimplePdf(width, height, {{{30, 30, 70, 20}}});
    ASSERT_EQ(Shell("cd " + Quote(suite) + " && pdftops " + name + ".pdf " + name + ".ps").status,
              0);
  }
  const std::regex pwg(R"(FILE (pwg-raster-samples-(\d+)dpi/([a-z]+)-(\d+)/\S+\.pwg))");
  for (std::sregex_iterator at(tests.begin(), tests.end(), pwg), end; at != end; ++at) {
    const fs::path file = suite / (*at)[1].str();
    fs::create_directories(file.parent_path());
    WritePwg(file, "na_index-4x6_4x6in", (*at)[3].str() + "_" + (*at)[4].str(),
             std::stoi((*at)[2].str()), 8);
  }
}
