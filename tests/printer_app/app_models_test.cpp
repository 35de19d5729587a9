// vorn-printer-app on each driver: PNGs sent to it and PDFs through a CUPS everywhere queue print
// on the model's head at its resolution, centred, a frame at the edges of the printable width
// whole; a printer added with the auto driver gets the model that its device ID suggests; the
// generic driver sends no DC2 command.
#include "app_fixture.h"
#include "ipptool_output.h"
#include "model_checks.h"
#include "stream_commands.h"

namespace {

class AppModels : public PrinterApp {
 protected:
  static void AddPrinter(const std::string& name, const std::string& driver) {
    const std::string port = ReadFile(dir_ / "printer/port");
    const Command create =
        Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
            "-d name=" + name + " -d driver=" + driver +
                " -d device=socket://127.0.0.1:" + port.substr(0, port.find('\n')));
    ASSERT_EQ(create.status, 0) << create.output;
  }

  static void PrintPng(const std::string& printer, const fs::path& png) {
    const Command run = Ipp("/ipp/print/" + printer, "print-job.test",
                            "-f " + Quote(png) + " -d filetype=image/png");
    ASSERT_EQ(run.status, 0) << run.output;
  }
};

TEST_F(AppModels, EachDriverPrintsOnItsHead) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  WriteFramedPng(dir_ / "logo.png", 200, 80);
  WriteFramedPng(dir_ / "wide.png", 800, 80);
  for (const ModelCase& model : kModelCases) {
    AddPrinter(model.driver, model.driver);
    PrintPng(model.driver, dir_ / "logo.png");
    ExpectFrameOnHead(DecodePrintedRaster(NextJobBytes()), model, 200,
                      std::string(model.driver) + " logo");
    PrintPng(model.driver, dir_ / "wide.png");
    ExpectFrameOnHead(DecodePrintedRaster(NextJobBytes()), model, model.headDots,
                      std::string(model.driver) + " wide logo");

    const EverywhereQueue queue(Uri(std::string("/ipp/print/") + model.driver));
    ASSERT_EQ(queue.started.status, 0) << queue.started.output;
    for (const PrintCase& c : FrameCases(model, model.appMarginMm)) {
      const fs::path pdf = dir_ / (std::string(model.driver) + ".pdf");
      std::ofstream(pdf) << c.document;
      const Command lp = queue.Print(c.options, pdf);
      ASSERT_EQ(lp.status, 0) << lp.output;
      const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
      ExpectFrameOnHead(printed, model, c.dots, std::string(model.driver) + " PDF " + c.options);
      if (printed.rows.empty()) ADD_FAILURE() << queue.JobsAndLog();
    }
  }
}

// The drivers subcommand beside a server at its defaults (port 8000) on the same spool folder, in a
// network namespace of the test's own: listing the drivers takes neither the server's port nor its
// lock, and says nothing else. A program name of the test's own: PAPPL names the local socket
// after the program.
class AppDrivers : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = MakeTempDir("vorn-drivers");
    program_ = folder_ / ("vorn-drivers-test-" + std::to_string(getpid()));
    fs::create_symlink(BIN_DIR "/vorn-printer-app", program_);
    server_ = Spawn({"/usr/bin/unshare", "--net", "/bin/sh", "-c",
                     "ip link set lo up && exec " + Quote(program_) + " server -o spool-directory=" +
                         Quote(folder_) + " -o log-file=" + Quote(folder_ / "server.log")},
                    folder_ / "server.out");
    ASSERT_TRUE(WaitUntil([] {
      return In("ipptool -t ipp://localhost:8000/ipp/system " SOURCE_DIR
                "/tests/printer_app/system-attributes.test")
                 .status == 0;
    })) << ReadFile(folder_ / "server.out");
  }

  static void TearDownTestSuite() {
    Stop(server_);
    std::error_code gone;
    fs::remove("/run/" + program_.filename().string() + ".sock", gone);
    fs::remove("/run/" + program_.filename().string() + ".sock.lock", gone);
    fs::remove_all(folder_);
  }

  static Command In(const std::string& command) {
    return Shell("nsenter -t " + std::to_string(server_) + " -n -- " + command);
  }

  // PAPPL leaks the system that the subcommand makes.
  static Command Drivers(const std::string& more = "") {
    return In("env ASAN_OPTIONS=detect_leaks=0 " + Quote(program_) +
              " drivers -o spool-directory=" + Quote(folder_) + more);
  }

  static inline fs::path folder_, program_;
  static inline pid_t server_ = -1;
};

// What an administrator picks from: each model by its roll and resolution, in words; with a device
// ID, the driver that auto-add would choose.
TEST_F(AppDrivers, ListNamesEachModelInWords) {
  const Command all = Drivers();
  EXPECT_EQ(all.status, 0) << all.output;
  const std::string narrow =
      "generic_escpos_58mm \"Generic ESC/POS receipt printer, 58 mm roll, 203 dpi\"";
  for (const std::string& line :
       {narrow, std::string("vorn_58mm \"Vorn Thermal Receipt Printer, 58 mm roll, 203 dpi\""),
        std::string("vorn_80mm \"Vorn Thermal Receipt Printer, 80 mm roll, 203 dpi\""),
        std::string("vorn_80mm_180dpi \"Vorn Thermal Receipt Printer, 80 mm roll, 180 dpi\""),
        std::string("generic_escpos_80mm \"Generic ESC/POS receipt printer, 80 mm roll, 203 dpi\""),
        std::string("generic_escpos_80mm_180dpi \"Generic ESC/POS receipt printer, 80 mm roll, "
                    "180 dpi\"")})
    EXPECT_NE(all.output.find(line), std::string::npos) << line << "\n" << all.output;
  std::istringstream lines(all.output);
  for (std::string line; std::getline(lines, line);)  // a driver's line each, nothing else
    EXPECT_TRUE(std::regex_match(line, std::regex(R"([a-z0-9_]+ "[^"]+" "[^"]*")"))) << line;
  const Command chosen = Drivers(" -o device-id=" + Quote("MFG:Acme;CMD:ESC/POS;MDL:POS-58;"));
  EXPECT_EQ(chosen.output.rfind(narrow, 0), 0u) << chosen.output;
  EXPECT_EQ(chosen.output.find("vorn_"), std::string::npos) << chosen.output;
}

// The driver that PAPPL's auto-add asks for: by make, then by head, none for a printer that does
// not speak ESC/POS.
TEST_F(AppModels, AutoDriverFollowsTheDeviceId) {
  const std::string port = ReadFile(dir_ / "printer/port");
  const std::string device = "socket://127.0.0.1:" + port.substr(0, port.find('\n'));
  const struct {
    const char* name;
    const char* id;
    const char* model;  // nullptr: refused
  } cases[] = {
      {"pos58", "MFG:Acme;CMD:ESC/POS;MDL:POS-58;",
       "Generic ESC/POS receipt printer, 58 mm roll, 203 dpi"},
      {"pos80", "MFG:Acme;COMMAND SET:ESC/POS;MDL:Receipt;",
       "Generic ESC/POS receipt printer, 80 mm roll, 203 dpi"},
      {"coarse", "MFG:Acme;CMD:ESC/POS;MDL:POS-80 180 dpi;",
       "Generic ESC/POS receipt printer, 80 mm roll, 180 dpi"},
      {"own58", "MFG:Vorn;CMD:ESC/POS;MDL:Thermal Receipt Printer 58mm 203dpi;",
       "Vorn Thermal Receipt Printer, 58 mm roll, 203 dpi"},
      {"laser", "MFG:Acme;CMD:PCL;MDL:Laser 80;", nullptr},
  };
  for (const auto& c : cases) {
    const Command create =
        Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-auto-printer.test",
            "-d name=" + std::string(c.name) + " -d id=" + Quote(c.id) + " -d device=" + device);
    if (c.model == nullptr) {
      EXPECT_NE(create.status, 0) << create.output;
      continue;
    }
    ASSERT_EQ(create.status, 0) << create.output;
    const std::string attributes =
        Ipp(std::string("/ipp/print/") + c.name, "get-printer-attributes.test").output;
    EXPECT_EQ(IppValue(attributes, "printer-make-and-model"), c.model) << c.name << attributes;
  }
}

// The drivers subcommand takes a device ID with spaces whole: the make, then the roll, resolution
// or head, wherever they stand in MDL: or DES:.
TEST_F(AppDrivers, DeviceIdsChooseByMakeThenHead) {
  const struct {
    const char* id;
    const char* driver;
  } cases[] = {
      {"MFG:Acme;COMMAND SET:ESC/POS;MDL:T 1;", "generic_escpos_80mm"},
      {"MFG:Acme;CMD:ESC/POS;MDL:POS-80 180 dpi;", "generic_escpos_80mm_180dpi"},
      {"MFG:Acme;CMD:ESC/POS;MDL:P 384 dots;", "generic_escpos_58mm"},
      {"MFG:Vorn;CMD:ESC/POS;MDL:Thermal Receipt Printer 58mm 203dpi;", "vorn_58mm"},
      {"MFG:Vorn;CMD:ESC/POS;MDL:Receipt \"Pro\" 512 dots;", "vorn_80mm_180dpi"},
  };
  for (const auto& c : cases) {
    const Command chosen = Drivers(" -o device-id=" + Quote(c.id));
    EXPECT_EQ(chosen.status, 0) << c.id << chosen.output;
    EXPECT_EQ(chosen.output.substr(0, chosen.output.find(' ')), c.driver) << c.id << chosen.output;
    EXPECT_EQ(std::count(chosen.output.begin(), chosen.output.end(), '\n'), 1) << chosen.output;
  }
}

// A printer of another make on the generic driver: text, images and raster without DC2 #, no
// darkness and no self-test page offered.
TEST_F(AppModels, GenericDriverSendsNoDc2Command) {
  AddPrinter("generic", "generic_escpos_80mm");
  const std::string attributes = Ipp("/ipp/print/generic", "get-printer-attributes.test").output;
  EXPECT_EQ(IppValue(attributes, "printer-make-and-model"),
            "Generic ESC/POS receipt printer, 80 mm roll, 203 dpi")
      << attributes;
  EXPECT_EQ(attributes.find("darkness-supported"), std::string::npos) << attributes;
  std::ofstream(dir_ / "generic.txt") << "TOTAL 7.00\n";
  WriteFramedPng(dir_ / "generic.png", 200, 40);
  const struct {
    fs::path file;
    const char* format;
  } jobs[] = {{dir_ / "generic.txt", "text/plain"},
              {dir_ / "generic.png", "image/png"},
              {WritePwgRaster(dir_ / "generic.pwg"), "image/pwg-raster"}};
  for (const auto& job : jobs) {
    const Command run = Ipp("/ipp/print/generic", "print-job.test",
                            "-f " + Quote(job.file) + " -d filetype=" + job.format);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string bytes = NextJobBytes();
    EXPECT_EQ(ToHex(bytes.substr(0, 2)), "1B 40") << job.format;
    EXPECT_EQ(Dc2Commands(bytes), std::vector<std::string>()) << job.format << ToHex(bytes);
    EXPECT_EQ(bytes.substr(bytes.size() - kCut.size()), kCut) << job.format;
  }
}

}  // namespace

namespace {

// The page-length rule through a CUPS everywhere queue on each driver, as on the PPD queues:
// Chromium's four-line ticket laid out on the app's whole roll (the queue's default) and on the
// 297 mm page, named by the job or centred by cups-filters on the 3 m page, header and footer
// included, prints as a ticket; CUPS's test page, a frame round the whole 3 m page, as a short
// receipt; an 80 x 60 mm receipt upright.
TEST_F(AppModels, PageLengthRuleOnEachDriver) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  for (const ModelCase& model : kModelCases) {
    AddPrinter(std::string("length_") + model.driver, model.driver);
    const EverywhereQueue queue(Uri(std::string("/ipp/print/length_") + model.driver));
    ASSERT_EQ(queue.started.status, 0) << queue.started.output;
    const double roll = model.rollMm, dotsPerMm = model.dpi / 25.4;
    const std::string pageMedia =
        "-o media=om_" + std::to_string(model.rollMm) + "mm-roll_" + std::to_string(model.rollMm) +
        "x297mm";
    const struct {
      fs::path file;
      std::string options;
      double mostMm, inkedMm;
    } cases[] = {
        {ChromiumTicketPdf(dir_, roll, 3000, true), "", 100, 12},
        {ChromiumTicketPdf(dir_, roll, 297, true), pageMedia, 100, 12},
        // the same page unnamed: cups-filters centres it on the 3 m page
        {ChromiumTicketPdf(dir_, roll, 297, true), "", 100, 12},
        {"/usr/share/cups/data/testprint", "", 150, 30},
    };
    for (const auto& c : cases) {
      const Command lp = queue.Print(c.options, c.file);
      ASSERT_EQ(lp.status, 0) << lp.output;
      const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
      int inked = 0;
      for (const std::string& row : printed.rows)
        inked += row.find_first_not_of('\0') != std::string::npos;
      EXPECT_LE(printed.rows.size() / dotsPerMm, c.mostMm) << model.driver << " " << c.file;
      EXPECT_GT(inked, c.inkedMm * dotsPerMm) << model.driver << " " << c.file;
    }
    const fs::path shortPage = dir_ / "60.pdf";
    std::ofstream(shortPage) << SimplePdf(roll, 60, {{{10, 50, roll - 20, 3}}});
    // On the CUPS side of an everywhere queue, cups-filters turns a page that is wider than long
    // onto the queue's long page; nothing the app offers changes that, so the queue is made as the
    // guide says, with the server's default that turns no page. The PPD queues' pdftovorn says it
    // itself.
    ASSERT_EQ(Shell(queue.server + "lpadmin -p everywhere -o pdfAutoRotate-default=false").status, 0);
    const Command lp = queue.Print("", shortPage);
    ASSERT_EQ(lp.status, 0) << lp.output;
    const InkExtent ink = InkExtentOf(DecodePrintedRaster(NextJobBytes()));
    EXPECT_NEAR(ink.dots(), (roll - 20) * dotsPerMm, 3) << model.driver << ": upright";
    EXPECT_NEAR(ink.rows(), 3 * dotsPerMm, 2) << model.driver << ": upright";
  }
}

}  // namespace
