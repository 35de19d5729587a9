// vorn-printer-app with a fake network printer on 127.0.0.1: jobs of every format through IPP,
// the paper sensor as printer-state-reasons, and CUPS printing to it as an everywhere queue.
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
#include <set>
#include <string>
#include <vector>

#include "filter_runner.h"
#include "printed_raster.h"
#include "shell.h"

namespace {

namespace fs = std::filesystem;
constexpr auto kGuard = std::chrono::seconds(30);
const std::string kCut("\x1dVB\0", 4);
const std::string kPrologue = "\x1b@\x12#\x08";  // the app's default darkness: the filters' Standard

pid_t Spawn(const std::vector<std::string>& words, const fs::path& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(10))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

class PrinterApp : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = MakeTempDir("vorn-app");
    fs::create_directories(dir_ / "printer");
    fs::create_directories(dir_ / "spool");
    SetPaper("ok");
    printer_ = Spawn({BIN_DIR "/fake-network-printer", dir_ / "printer"}, dir_ / "printer.log");
    ASSERT_TRUE(WaitUntil([] { return fs::exists(dir_ / "printer/port"); })) << "no fake printer";
    const std::string printerPort = ReadFile(dir_ / "printer/port");
    port_ = FreePort();
    app_ = Spawn({BIN_DIR "/vorn-printer-app", "server", "-o", "server-name=localhost", "-o",
                  "server-port=" + std::to_string(port_), "-o", "server-options=no-tls", "-o",
                  "spool-directory=" + std::string(dir_ / "spool"), "-o",
                  "log-file=" + std::string(dir_ / "app.log"), "-o", "log-level=debug"},
                 dir_ / "app.out");
    ASSERT_TRUE(WaitUntil([] { return Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/system-attributes.test").status == 0; }))
        << ReadFile(dir_ / "app.out");
    const Command create =
        Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
            "-d name=receipt -d driver=vorn_80mm -d device=socket://127.0.0.1:" +
                printerPort.substr(0, printerPort.find('\n')));
    ASSERT_EQ(create.status, 0) << create.output;
  }

  static void TearDownTestSuite() {
    Stop(app_);
    Stop(printer_);
    fs::remove_all(dir_);
  }

  static void SetPaper(const std::string& state) {
    std::ofstream(dir_ / "printer/paper.part") << state << "\n";
    fs::rename(dir_ / "printer/paper.part", dir_ / "printer/paper");
  }

  static std::string Uri(const std::string& path) {
    return "ipp://localhost:" + std::to_string(port_) + path;
  }

  static Command Ipp(const std::string& path, const std::string& test, const std::string& words = "") {
    return Shell("ipptool -tv " + words + " " + Quote(Uri(path)) + " " + Quote(test));
  }

  // Prints `file` with Print-Job and returns the job's id, 0 when refused.
  static int PrintJob(const fs::path& file, const std::string& format) {
    const Command run = Ipp("/ipp/print/receipt", "print-job.test",
                            "-f " + Quote(file) + " -d filetype=" + format);
    const size_t at = run.output.find("job-id (integer) = ");
    EXPECT_NE(at, std::string::npos) << run.output;
    return at == std::string::npos ? 0 : atoi(run.output.c_str() + at + 19);
  }

  // PAPPL accepts a job that it may abort later: the job's own final state counts.
  static std::string FinalState(int id) {
    std::string state;
    WaitUntil(
        [&] {
          const std::string out = Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test",
                                      "-d job=" + std::to_string(id))
                                      .output;
          const size_t at = out.find("job-state (enum) = ");
          state = at == std::string::npos ? "" : out.substr(at + 19, out.find('\n', at) - at - 19);
          return state == "completed" || state == "aborted" || state == "canceled";
        },
        kGuard);
    return state;
  }

  // What the printer received on the connection of the next job: one that starts with ESC @.
  static std::string NextJobBytes() {
    std::string bytes;
    WaitUntil(
        [&] {
          for (int n = 1; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++) {
            const std::string name = "printer/connection-" + std::to_string(n);
            if (seen_.count(n) || !fs::exists(dir_ / (name + ".done"))) continue;
            const std::string received = ReadFile(dir_ / (name + ".bin"));
            if (received.rfind("\x1b@", 0) != 0) continue;
            seen_.insert(n);
            bytes = received;
            return true;
          }
          return false;
        },
        kGuard);
    return bytes;
  }

  static std::string Reasons() {
    const std::string out = Ipp("/ipp/print/receipt", "get-printer-attributes.test").output;
    const size_t at = out.find("printer-state-reasons (");
    return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
  }

  static inline fs::path dir_;
  static inline pid_t printer_ = -1, app_ = -1;
  static inline int port_ = 0;
  static inline std::set<int> seen_;
};

// An 8-bit grey PWG raster page of the 80 mm roll, written with libcups: a black bar in white.
fs::path WritePwgRaster(const fs::path& path) {
  cups_page_header2_t header;
  cupsRasterInitPWGHeader(&header, pwgMediaForPWG("om_80mm-roll_80x297mm"), "sgray_8", 203, 203,
                          "one-sided", nullptr);
  header.cupsHeight = 100;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  cupsRasterWriteHeader2(raster, &header);
  std::string line(header.cupsBytesPerLine, '\xff');
  for (unsigned y = 0; y < header.cupsHeight; y++) {
    line.assign(header.cupsBytesPerLine, y >= 40 && y < 60 ? '\0' : '\xff');
    cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(line.data()), line.size());
  }
  cupsRasterClose(raster);
  close(fd);
  return path;
}

TEST_F(PrinterApp, EveryFormatPrintsThroughTheSharedEncoderOrTheTextFrame) {
  ASSERT_EQ(Shell("pdftoppm -r 100 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "receipt") + " && pdftoppm -r 100 -jpeg -singlefile " SOURCE_DIR
                  "/examples/receipt.pdf " + Quote(dir_ / "receipt"))
                .status,
            0);
  const std::string text = "Flat white  7.00\nTOTAL       7.00\n";
  const std::string escpos = "\x1b" "E\x01TOTAL\x1b" "E" + std::string(1, '\0') + "\n";
  std::ofstream(dir_ / "receipt.txt") << text;
  std::ofstream(dir_ / "receipt.bin", std::ios::binary) << escpos;
  const struct {
    fs::path file;
    std::string format;
    int inkedRows;  // -1: not raster; the bytes are the frame around the file
  } cases[] = {
      {dir_ / "receipt.png", "image/png", 300},
      {dir_ / "receipt.jpg", "image/jpeg", 300},
      {WritePwgRaster(dir_ / "bar.pwg"), "image/pwg-raster", 20},
      {dir_ / "receipt.txt", "text/plain", -1},
      {dir_ / "receipt.bin", "application/octet-stream", -1},
  };
  for (const auto& c : cases) {
    const int id = PrintJob(c.file, c.format);
    ASSERT_GT(id, 0) << c.format;
    EXPECT_EQ(FinalState(id), "completed") << c.format << "\n" << ReadFile(dir_ / "app.log").substr(0, 0);
    const std::string received = NextJobBytes();
    if (c.inkedRows < 0) {
      EXPECT_EQ(ToHex(received), ToHex(kPrologue + ReadFile(c.file) + kCut)) << c.format;
      continue;
    }
    const PrintedRaster printed = DecodePrintedRaster(received);
    EXPECT_EQ(ToHex(received.substr(0, 5)), ToHex(kPrologue)) << c.format;
    EXPECT_EQ(printed.error, "") << c.format;
    EXPECT_EQ(printed.widthBytes, 72) << c.format;
    EXPECT_EQ(printed.cuts, 1) << c.format;
    int inked = 0;
    for (const std::string& row : printed.rows) inked += !row.empty();
    EXPECT_GE(inked, c.inkedRows) << c.format;
    if (c.format == "image/pwg-raster") {
      EXPECT_EQ(inked, 20);
    }
  }
}

TEST_F(PrinterApp, PaperSensorSetsTheStateReasons) {
  const struct {
    const char* paper;
    const char* reasons;
  } cases[] = {
      {"low", "media-low"}, {"out", "media-empty"}, {"ok", "= none"},
  };
  for (const auto& c : cases) {
    SetPaper(c.paper);
    EXPECT_TRUE(WaitUntil([&] { return Reasons().find(c.reasons) != std::string::npos; }, kGuard))
        << c.paper << ": " << Reasons();
  }
}

// A printer that never answers must not hold up the requests that ask for the printer's state.
TEST_F(PrinterApp, SilentPrinterDelaysNoRequest) {
  SetPaper("silent");
  for (int i = 0; i < 3; i++) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(Reasons(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  SetPaper("ok");
}

// CUPS after PPDs: an everywhere queue on the app, as `lpadmin -m everywhere` makes it.
TEST_F(PrinterApp, CupsEverywhereQueuePrintsThroughTheApp) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  const fs::path cups = MakeTempDir("vorn-app-cups");  // its own folder: the filters run as lp
  const Command install = Shell("DESTDIR=" + Quote(cups / "root") + " cmake --install " BUILD_DIR);
  ASSERT_EQ(install.status, 0) << install.output;
  const Command start = Shell(SOURCE_DIR "/scripts/private-scheduler start " + Quote(cups) + " " +
                              Quote(cups / "root") + " " BIN_DIR "/record-backend");
  ASSERT_EQ(start.status, 0) << start.output;
  const std::string server = "CUPS_SERVER=" + Quote(cups / "cups.sock") + " ";
  const Command add = Shell(server + "lpadmin -p everywhere -E -v " + Uri("/ipp/print/receipt") +
                            " -m everywhere");
  EXPECT_EQ(add.status, 0) << add.output;
  const std::string escpos = "\x1b" "E\x01PAID\n";
  std::ofstream(dir_ / "paid.bin", std::ios::binary) << escpos;
  ASSERT_EQ(Shell("pdftoppm -r 100 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "logo")).status, 0);
  const struct {
    fs::path file;
    std::string options;
    bool raster;
  } cases[] = {
      {SOURCE_DIR "/examples/receipt.pdf", "", true},
      {dir_ / "logo.png", "", true},
      {dir_ / "paid.bin", "-o raw", false},
  };
  for (const auto& c : cases) {
    const Command lp = Shell(server + "lp -d everywhere " + c.options + " " + Quote(c.file));
    ASSERT_EQ(lp.status, 0) << lp.output;
    const std::string received = NextJobBytes();
    if (!c.raster) {
      EXPECT_EQ(ToHex(received), ToHex(kPrologue + escpos + kCut));
      continue;
    }
    const PrintedRaster printed = DecodePrintedRaster(received);
    EXPECT_EQ(printed.error, "") << c.file;
    EXPECT_EQ(printed.widthBytes, 72) << c.file;
    EXPECT_GT(printed.bands, 0) << c.file;
    EXPECT_EQ(printed.cuts, 1) << c.file;
  }
  EXPECT_TRUE(WaitUntil([&] { return Shell(server + "lpstat -o everywhere").output.empty(); }, kGuard))
      << Shell(server + "lpstat -o everywhere").output;
  Shell(SOURCE_DIR "/scripts/private-scheduler stop " + Quote(cups));
  fs::remove_all(cups);
}

}  // namespace
