// vorn-printer-app on a serial line, a pseudo-terminal standing in for the printer: a text and a
// raster job down the line, the paper state read back over it; and the line's options as the
// serial: URI gives them.
#include <termios.h>

#include <regex>

#include "app_fixture.h"
#include "ipptool_output.h"
#include "serial_line.h"

namespace {

class SerialPrinter : public PrinterApp {
 protected:
  static void SetUpTestSuite() {
    PrinterApp::SetUpTestSuite();
    line_ = dir_ / "line";
    ASSERT_TRUE(StartFakePrinter(BIN_DIR "/fake-serial-printer", line_, "device", fake_))
        << "no fake line";
    const std::string device = ReadFile(line_ / "device");
    const Command create =
        Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
            "-d name=serial -d driver=vorn_80mm -d device=serial:" +
                device.substr(0, device.find('\n')) + "?baud=115200+bits=8+parity=none+flow=none");
    ASSERT_EQ(create.status, 0) << create.output;
  }
  static void TearDownTestSuite() {
    Stop(fake_);
    PrinterApp::TearDownTestSuite();
  }
  // An earlier test's bytes are not this one's.
  void SetUp() override {
    PrinterApp::SetUp();
    std::error_code none;
    seenBytes_ = fs::file_size(line_ / "line.bin", none);
    if (none) seenBytes_ = 0;
  }

  static void SetLinePaper(const std::string& state) { WritePrinterState(line_, state); }

  // Everything the line carried, once it holds `count` cuts; the paper queries left out.
  std::string LineBytesAfterCuts(size_t count) {
    std::string bytes;
    WaitUntil(
        [&] {
          bytes = ReadFile(line_ / "line.bin").substr(seenBytes_);
          for (size_t at; (at = bytes.find(kStatusQuestion)) != std::string::npos;)
            bytes.erase(at, kStatusQuestion.size());
          size_t cuts = 0;
          for (size_t at = 0; (at = bytes.find(kCut, at)) != std::string::npos; at++) cuts++;
          return cuts >= count;
        },
        kGuard);
    return bytes;
  }

  static inline fs::path line_;
  static inline pid_t fake_ = -1;
  size_t seenBytes_ = 0;
};

// The serial printer's raw port: a till's receipt goes down the line framed and cut, and its
// DLE EOT 4 is answered from what the line last said; at the defaults it listens on loopback.
TEST_F(SerialPrinter, RawPortJobsGoDownTheLine) {
  const int port = FreePort();
  const Command set = Shell("ASAN_OPTIONS=detect_leaks=0 " + Quote(dir_ / program_) +
                            " modify -d serial -o raw-port=" + std::to_string(port));
  ASSERT_EQ(set.status, 0) << set.output;
  std::ofstream(dir_ / "till.txt") << "Till 4.20\n";
  Command sent;
  ASSERT_TRUE(WaitUntil([&] {
    sent = Shell(BIN_DIR "/raw-port-client 127.0.0.1 " + std::to_string(port) + " ask:4 send:" +
                 Quote(dir_ / "till.txt"));
    return sent.status == 0;
  })) << sent.output;
  EXPECT_EQ(sent.output, "answer 4 12\n");
  // At the default server-name=localhost the port, as the IPP port, is on loopback alone.
  const std::string bound =
      Shell("ss -Hltn " + Quote("sport = :" + std::to_string(port)) + " | awk '{print $4}'").output;
  EXPECT_TRUE(std::regex_match(bound, std::regex(R"(((127\.0\.0\.1|\[::1\]):\d+\n)+)"))) << bound;
  EXPECT_EQ(ToHex(LineBytesAfterCuts(1)), ToHex(kPrologue + "Till 4.20\n" + kCut));
  ASSERT_EQ(Shell("ASAN_OPTIONS=detect_leaks=0 " + Quote(dir_ / program_) +
                  " modify -d serial -o raw-port=0")
                .status,
            0);
}

TEST_F(SerialPrinter, TextAndRasterJobsGoDownTheLine) {
  std::ofstream(dir_ / "serial.txt") << "Serial 7.00\n";
  ASSERT_EQ(Ipp("/ipp/print/serial", "print-job.test",
                "-f " + Quote(dir_ / "serial.txt") + " -d filetype=text/plain")
                .status,
            0);
  EXPECT_EQ(ToHex(LineBytesAfterCuts(1)), ToHex(kPrologue + "Serial 7.00\n" + kCut));
  ASSERT_EQ(
      Ipp("/ipp/print/serial", "print-job.test",
          "-f " + Quote(WritePwgRaster(dir_ / "serial.pwg")) + " -d filetype=image/pwg-raster")
          .status,
      0);
  const std::string line = LineBytesAfterCuts(2);
  const std::string second = line.substr(line.find(kCut) + kCut.size());
  ASSERT_EQ(second.rfind(kPrologue, 0), 0u) << ToHex(second);
  const PrintedRaster printed = DecodePrintedRaster(second.substr(kPrologue.size()));
  EXPECT_EQ(printed.error, "");
  EXPECT_EQ(printed.widthBytes, 72);
  EXPECT_EQ(printed.rows, std::vector<std::string>(20, std::string(72, '\xff')));
}

// The printer's answers come back over the line: out, low, the cover, the drawer, and all well
// again.
TEST_F(SerialPrinter, PaperStateIsReadOverTheLine) {
  for (const auto& [paper, reason] :
       {std::pair{"out", "media-empty"}, std::pair{"low", "media-low"},
        std::pair{"cover-open", "cover-open"}, std::pair{"drawer-open", "cash-drawer-open-report"},
        std::pair{"ok", "= none"}}) {
    SetLinePaper(paper);
    EXPECT_TRUE(
        WaitUntil([&] { return Reasons("serial").find(reason) != std::string::npos; }, kGuard))
        << paper << ": " << Reasons("serial");
  }
}

// A serial printer that has never answered shows an unknown paper level and no paper reason.
TEST_F(SerialPrinter, SilentLineShowsAnUnknownLevelAndNoPaperReason) {
  SetLinePaper("silent");
  const std::string device = ReadFile(line_ / "device");
  ASSERT_EQ(Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                "-d name=quiet -d driver=vorn_80mm -d device=serial:" +
                    device.substr(0, device.find('\n')))
                .status,
            0);
  ASSERT_EQ(Ipp("/ipp/print/quiet", "get-printer-attributes.test").status, 0);  // starts its queries
  ASSERT_TRUE(WaitUntil(
      [] {
        return ReadFile(dir_ / "app.log").find("[Printer quiet] No answer to the status query") !=
               std::string::npos;
      },
      kGuard));
  const std::string attributes = Ipp("/ipp/print/quiet", "get-printer-attributes.test").output;
  EXPECT_EQ(IppValue(attributes, "marker-levels"), "-1") << attributes;
  EXPECT_EQ(Reasons("quiet").find("media-"), std::string::npos) << Reasons("quiet");
  SetLinePaper("ok");
}

// A serial: URI that names anything but a terminal under /dev is not written to.
TEST_F(SerialPrinter, OnlyATerminalIsOpened) {
  const fs::path file = dir_ / "not-a-port";
  std::ofstream(file) << "";
  ASSERT_EQ(Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                "-d name=file -d driver=vorn_80mm -d device=serial:" + file.string())
                .status,
            0);
  std::ofstream(dir_ / "x.txt") << "x\n";
  ASSERT_EQ(Ipp("/ipp/print/file", "print-job.test",
                "-f " + Quote(dir_ / "x.txt") + " -d filetype=text/plain")
                .status,
            0);
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadFile(dir_ / "app.log").find("is not a serial port.") != std::string::npos; },
      kGuard));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST(SerialLine, OptionsAsCupssSerialBackendReadsThem) {
  const struct {
    const char* options;
    speed_t speed;
    tcflag_t cflag, iflag;  // CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS, and IXON | IXOFF
  } cases[] = {
      {"", B9600, CS8, 0},
      {"baud=115200", B115200, CS8, 0},
      {"baud=19200+bits=7", B19200, CS7 | PARENB, 0},  // 7 bits: even parity, as CUPS has it
      {"bits=7&parity=odd", B9600, CS7 | PARENB | PARODD, 0},
      {"parity=even+stop=2", B9600, CS8 | PARENB | CSTOPB, 0},
      {"parity=mark", B9600, CS7 | CSTOPB, 0},
      {"flow=hard", B9600, CS8 | CRTSCTS, 0},
      {"FLOW=RTSCTS", B9600, CS8 | CRTSCTS, 0},
      {"flow=soft", B9600, CS8, IXON | IXOFF},
      {"flow=soft+flow=none", B9600, CS8, 0},
  };
  constexpr tcflag_t kCflags = CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS;
  for (const auto& c : cases) {
    termios line{};
    cfsetospeed(&line, B9600);
    cfsetispeed(&line, B9600);
    char error[256] = "";
    ASSERT_TRUE(SetSerialLine(c.options, line, error, sizeof error)) << c.options << error;
    EXPECT_EQ(cfgetospeed(&line), c.speed) << c.options;
    EXPECT_EQ(cfgetispeed(&line), c.speed) << c.options;
    EXPECT_EQ(line.c_cflag & kCflags, c.cflag) << c.options;
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), c.iflag) << c.options;
    EXPECT_TRUE(line.c_cflag & CLOCAL && line.c_cflag & CREAD) << c.options;
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u) << c.options;  // raw: no line editing or echo
  }
  for (const char* bad : {"baud=12345", "bits=6", "parity=maybe", "flow=dtrdsr", "speed=9600"}) {
    termios line{};
    char error[256] = "";
    EXPECT_FALSE(SetSerialLine(bad, line, error, sizeof error)) << bad;
    EXPECT_NE(std::string(error).find(bad), std::string::npos) << error;
  }
}

}  // namespace
