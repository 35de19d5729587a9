// vorn-printer-app with a fake network printer on 127.0.0.1: jobs of every format through IPP,
// the paper sensor as printer-state-reasons, and CUPS printing to it as an everywhere queue.
#include <sstream>

#include "app_fixture.h"
#include "ipptool_output.h"
#include "real_time_bands.h"
#include "receipt_documents.h"

namespace {

TEST_F(PrinterApp, EveryFormatPrintsThroughTheSharedEncoderOrTheTextFrame) {
  ASSERT_EQ(Shell("pdftoppm -r 100 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "receipt") +
                  " && pdftoppm -r 100 -jpeg -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "receipt"))
                .status,
            0);
  const std::string text = "Flat white  7.00\nTOTAL       7.00\n";
  const std::string escpos =
      "\x1b"
      "E\x01TOTAL\x1b"
      "E" +
      std::string(1, '\0') + "\n";
  std::ofstream(dir_ / "receipt.txt") << text;
  std::ofstream(dir_ / "receipt.bin", std::ios::binary) << escpos;
  const struct {
    fs::path file;
    std::string format;
    int inkedRows;  // -1: not raster; the bytes are the frame around the file
  } cases[] = {
      // a pixel to a dot: 315 of the head's 576
      {dir_ / "receipt.png", "image/png", 150},
      {dir_ / "receipt.jpg", "image/jpeg", 150},
      {WritePwgRaster(dir_ / "bar.pwg"), "image/pwg-raster", 20},
      {dir_ / "receipt.txt", "text/plain", -1},
      {dir_ / "receipt.bin", "application/octet-stream", -1},
  };
  for (const auto& c : cases) {
    const int id = PrintJob(c.file, c.format);
    ASSERT_GT(id, 0) << c.format;
    EXPECT_EQ(FinalState(id), "completed") << c.format << "\n"
                                           << ReadFile(dir_ / "app.log").substr(0, 0);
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
      EXPECT_EQ(printed.rows.size(), 20u);  // the blank paper at both ends left out
    }
  }
}

TEST_F(PrinterApp, ReceiptCutAndCashDrawerAsJobAttributes) {
  const std::string text = "TOTAL 7.00\n";
  std::ofstream(dir_ / "total.txt") << text;
  const std::string pulse("\x1bp\0\x19\xfa", 5);
  const struct {
    const char *cut, *drawer;
    int copies;
    std::string printer;
  } cases[] = {
      {"job", "none", 1, kPrologue + text + kCut},
      {"none", "none", 1, kPrologue + text},
      {"none", "after", 1, kPrologue + text + pulse},
      {"job", "before", 1, kPrologue + pulse + text + kCut},
      {"job", "after", 2, kPrologue + text + kCut + text + pulse + kCut},
      {"none", "none", 2, kPrologue + text + text},
  };
  for (const auto& c : cases) {
    const int id = PrintJob(dir_ / "total.txt", "text/plain",
                            std::string("-d cut=") + c.cut + " -d drawer=" + c.drawer +
                                " -d copies=" + std::to_string(c.copies));
    ASSERT_GT(id, 0);
    EXPECT_EQ(FinalState(id), "completed");
    EXPECT_EQ(ToHex(NextJobBytes()), ToHex(c.printer))
        << c.cut << " " << c.drawer << " " << c.copies;
  }
  // A raster job of two pages, each cut off.
  const fs::path pages = dir_ / "two.pwg";
  WritePwgRaster(pages, 2);
  const int id = PrintJob(pages, "image/pwg-raster", "-d cut=page -d drawer=none -d copies=1");
  ASSERT_GT(id, 0);
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_EQ(DecodePrintedRaster(NextJobBytes()).cuts, 2);
}

// print-darkness moves the configured darkness (25 of 100, DC2 # 8); the sum maps onto 0..31.
// The driver's head prints every width of media, CUPS's custom 58 mm (57.85 mm) too.
TEST_F(PrinterApp, DarknessAndMediaWidthReachThePrinter) {
  std::ofstream(dir_ / "x.txt") << "x\n";
  const struct {
    int darkness;
    char density;
  } darkness[] = {{0, 8}, {25, 16}, {75, 31}, {-25, 0}, {100, 31}};
  for (const auto& c : darkness) {
    const int id =
        PrintJob(dir_ / "x.txt", "text/plain",
                 "-d darkness=" + std::to_string(c.darkness) + " -d width=8000 -d length=29700",
                 SOURCE_DIR "/tests/printer_app/print-darkness.test");
    ASSERT_GT(id, 0);
    EXPECT_EQ(FinalState(id), "completed");
    EXPECT_EQ(ToHex(NextJobBytes()), ToHex("\x1b@\x12#" + std::string(1, c.density) + "x\n" + kCut))
        << c.darkness;
  }
  ASSERT_EQ(Shell("pdftoppm -r 100 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "narrow"))
                .status,
            0);
  for (const auto& [width, bytes] :
       {std::pair{5785, 72}, std::pair{6999, 72}, std::pair{8000, 72}}) {
    const int id = PrintJob(dir_ / "narrow.png", "image/png",
                            "-d darkness=0 -d width=" + std::to_string(width) + " -d length=15000",
                            SOURCE_DIR "/tests/printer_app/print-darkness.test");
    ASSERT_GT(id, 0);
    EXPECT_EQ(FinalState(id), "completed") << width;
    const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
    EXPECT_EQ(printed.widthBytes, bytes) << width;
    EXPECT_GT(printed.bands, 0) << width;
  }
}

// ipptool's IPP Everywhere suite, judged by its [FAIL] lines: its exit status counts only the top
// file. The one failure allowed is PAPPL 1.3.1's own: the Print-Job response for a held job lacks
// job-state-reasons.
TEST_F(PrinterApp, IppEverywhereSuitePassesButForPapplsHeldJobResponse) {
  const fs::path suite = dir_ / "suite";
  fs::create_directories(suite);
  std::string tests;
  for (const char* file : {"ipp-everywhere.test", "ipp-2.0.test", "ipp-1.1.test"}) {
    fs::copy_file(fs::path("/usr/share/cups/ipptool") / file, suite / file);
    tests += ReadFile(suite / file);
  }
  WriteEverywhereSamples(suite, tests);
  // printer-up-time is 0 in the printer's first second, which the suite does not accept.
  ASSERT_TRUE(WaitUntil([] {
    const std::string out = Ipp("/ipp/print/receipt", "get-printer-attributes.test").output;
    return IppInteger(out, "printer-up-time") > 0;
  }));
  const Command run = Shell("cd " + Quote(suite) + " && ipptool -I -t -f color.jpg " +
                            Quote(Uri("/ipp/print/receipt")) + " ipp-everywhere.test");
  std::istringstream lines(run.output);
  std::string line, failed;
  int passed = 0;
  while (std::getline(lines, line)) {
    if (const size_t at = line.find("[FAIL]"); at != std::string::npos)
      failed += line.substr(0, line.find_last_not_of(' ', at - 1) + 1) + "\n";
    passed += line.find("[PASS]") != std::string::npos;
  }
  EXPECT_EQ(failed, "    Print-Job with job-hold-until\n") << run.output;
  EXPECT_NE(run.output.find("EXPECTED: job-state-reasons"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(
                "PWG 5100.14 section 5.1/5.2 - Required Operations and Attributes     [PASS]"),
            std::string::npos)
      << run.output;
  EXPECT_GT(passed, 30) << run.output;
}

// The app's web page, as a browser renders it, names the printer, its model and its state.
TEST_F(PrinterApp, WebInterfaceShowsThePrinterAndItsState) {
  const std::string url = "http://localhost:" + std::to_string(port_) + "/";
  const Command page =
      Shell("timeout 120 chromium --headless --no-sandbox --disable-gpu --user-data-dir=" +
            Quote(dir_ / "chromium") + " --dump-dom " + Quote(url) + " 2>/dev/null");
  ASSERT_EQ(page.status, 0) << page.output;
  EXPECT_NE(page.output.find(">receipt<"), std::string::npos) << page.output;
  EXPECT_NE(page.output.find("Idle, 0 jobs"), std::string::npos) << page.output;
  EXPECT_NE(page.output.find("Vorn Thermal Receipt Printer, 80 mm"), std::string::npos)
      << page.output;
}

// No page that shows jobs, receipts or settings is kept by a browser or a proxy.
TEST_F(PrinterApp, PagesAreNeverStored) {
  for (const char* path : {"/", "/jobs", "/receipt/", "/receipt/jobs", "/receipt/printing",
                           "/receipt/receipts", "/receipt/status"}) {
    const Command headers = Shell("curl -s -D - -o /dev/null " +
                                  Quote("http://localhost:" + std::to_string(port_) + path));
    EXPECT_NE(headers.output.find("Cache-Control: no-store"), std::string::npos)
        << path << ": " << headers.output;
  }
}

// The printer page's buttons, as a browser posts them: the test page is the printer's own self-test
// (DC2 T) in the text frame; Identify Printer prints the message and cuts.
TEST_F(PrinterApp, WebInterfaceTestPageAndIdentify) {
  const std::string page = "http://localhost:" + std::to_string(port_) + "/receipt/";
  const std::string cookies = Quote(dir_ / "cookies");
  const std::string form = Shell("curl -s -c " + cookies + " " + Quote(page)).output;
  const std::string marker = "name=\"session\" value=\"";
  const size_t at = form.find(marker);
  ASSERT_NE(at, std::string::npos) << form;
  const std::string session =
      form.substr(at + marker.size(), form.find('"', at + marker.size()) - at - marker.size());
  const auto press = [&](const std::string& action) {
    return Shell("curl -s -b " + cookies + " -d " +
                 Quote("session=" + session + "&action=" + action) + " " + Quote(page))
        .output;
  };
  EXPECT_NE(press("print-test-page").find("Test page printed."), std::string::npos);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "\x12T" + kCut));
  press("identify-printer");
  const std::string identified = NextJobBytes();
  EXPECT_EQ(ToHex(identified.substr(0, 2)), "1B 40");
  EXPECT_EQ(ToHex(identified.substr(identified.size() - 5)), ToHex("\n" + kCut)) << identified;
}

TEST_F(PrinterApp, PaperSensorSetsTheStateReasons) {
  const struct {
    const char* paper;
    const char* reasons;
    const char* level;  // marker-levels and printer-supply's level
  } cases[] = {
      {"low", "media-low", "10"},
      {"out", "media-empty", "0"},
      {"ok", "= none", "100"},
  };
  for (const auto& c : cases) {
    SetPaper(c.paper);
    std::string attributes;
    EXPECT_TRUE(WaitUntil(
        [&] {
          attributes = Ipp("/ipp/print/receipt", "get-printer-attributes.test").output;
          const size_t at = attributes.find("printer-state-reasons (");
          return at != std::string::npos &&
                 attributes.substr(at, attributes.find('\n', at) - at).find(c.reasons) !=
                     std::string::npos;
        },
        kGuard))
        << c.paper << ": " << Reasons();
    EXPECT_EQ(IppValue(attributes, "marker-levels"), c.level) << c.paper;
    EXPECT_NE(attributes.find(std::string("printer-supply (octetString) = index=0;type=other;"
                                          "maxcapacity=100;level=") +
                              c.level + ";colorantname=no-color;"),
              std::string::npos)
        << c.paper;
  }
}

// A job cancelled while it prints ends with the cut and without the drawer's pulse: a cancelled
// sale must not open the till. The printer takes nothing until the cancel has come.
TEST_F(PrinterApp, CancelledJobKeepsTheDrawerShut) {
  std::ofstream(dir_ / "printer/stall");
  std::ofstream(dir_ / "long.txt") << std::string(16 << 20, 'a');
  const int id = PrintJob(dir_ / "long.txt", "text/plain", "-d cut=job -d drawer=after -d copies=1");
  ASSERT_GT(id, 0);
  const std::string job = "-d job=" + std::to_string(id);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return IppHas(
            Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test", job).output,
            "job-state", "processing");
      },
      kGuard));
  EXPECT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/cancel-job-as.test",
                job + " -d user=root")
                .status,
            0);
  fs::remove(dir_ / "printer/stall");
  EXPECT_EQ(FinalState(id), "canceled");
  const std::string printed = NextJobBytes();
  EXPECT_LT(printed.size(), (16u << 20) + 9);  // cut short
  EXPECT_EQ(printed.find("\x1bp"), std::string::npos);
  EXPECT_EQ(ToHex(printed.substr(printed.size() - 4)), ToHex(kCut));
}

// The 58 mm driver prints on the 48 mm head; finishings trim cuts where receipt-cut says none.
TEST_F(PrinterApp, NarrowDriverAndTheTrimFinishing) {
  const std::string port = ReadFile(dir_ / "printer/port");
  ASSERT_EQ(Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                "-d name=narrow -d driver=vorn_58mm -d device=socket://127.0.0.1:" +
                    port.substr(0, port.find('\n')))
                .status,
            0);
  const fs::path page = WritePwg(dir_ / "narrow.pwg", "om_58mm-roll_58x297mm", "sgray_8", 203, 100,
                                 1, 40, 60);
  const Command narrow = Ipp("/ipp/print/narrow", "print-job.test",
                             "-f " + Quote(page) + " -d filetype=image/pwg-raster");
  ASSERT_EQ(narrow.status, 0) << narrow.output;
  const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
  EXPECT_EQ(printed.widthBytes, 48);
  EXPECT_EQ(printed.rows, std::vector<std::string>(20, std::string(48, '\xff')));
  std::ofstream(dir_ / "trim.txt") << "trim\n";
  const int id = PrintJob(dir_ / "trim.txt", "text/plain", "-d cut=none",
                          SOURCE_DIR "/tests/printer_app/print-trim.test");
  ASSERT_GT(id, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "trim\n" + kCut));
}

// A job sent while the paper is out waits, the printer showing media-empty and media-needed, and
// prints once when the roll is back.
TEST_F(PrinterApp, JobWaitsWhileThePaperIsOut) {
  SetPaper("out");
  ASSERT_TRUE(WaitUntil([&] { return Reasons().find("media-empty") != std::string::npos; }, kGuard))
      << Reasons();
  std::ofstream(dir_ / "held.txt") << "HELD\n";
  const int id = PrintJob(dir_ / "held.txt", "text/plain");
  ASSERT_GT(id, 0);
  EXPECT_TRUE(WaitUntil([&] { return Reasons().find("media-needed") != std::string::npos; }, kGuard))
      << Reasons();
  EXPECT_FALSE(IppHas(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test",
                          "-d job=" + std::to_string(id))
                          .output,
                      "job-state", "completed"));
  SetPaper("ok");
  EXPECT_EQ(FinalState(id), "completed");
  // Asked on the job's connection while it waited; then the receipt, once.
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "HELD\n" + kCut));
  EXPECT_GE(queries_, 2);
  EXPECT_TRUE(WaitUntil([&] { return Reasons().find("media-") == std::string::npos; }, kGuard))
      << Reasons();
}

// A printer's paper queries end with it: deleting one while they run leaves the app serving.
TEST_F(PrinterApp, DeletingAPrinterEndsItsPaperQueries) {
  const std::string port = ReadFile(dir_ / "printer/port");
  const Command create = Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                             "-d name=spare -d driver=vorn_58mm -d device=socket://127.0.0.1:" +
                                 port.substr(0, port.find('\n')));
  ASSERT_EQ(create.status, 0) << create.output;
  ASSERT_EQ(Ipp("/ipp/print/spare", "get-printer-attributes.test").status, 0);  // starts them
  // PAPPL 1.3.1 reports printer-id 0 for every printer; it numbers them in the order they come,
  // and this one comes after the fixture's.
  const int id = 2;
  const Command removed = Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/delete-printer.test",
                              "-d id=" + std::to_string(id));
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_NE(Ipp("/ipp/print/spare", "get-printer-attributes.test").status, 0);
  std::ofstream(dir_ / "after.txt") << "after\n";
  const int job = PrintJob(dir_ / "after.txt", "text/plain");
  ASSERT_GT(job, 0);
  EXPECT_EQ(FinalState(job), "completed");
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "after\n" + kCut));
}

// A printer that never answers must not hold up the requests that ask for the printer's state, nor
// a job.
TEST_F(PrinterApp, SilentPrinterDelaysNoRequest) {
  SetPaper("silent");
  for (int i = 0; i < 3; i++) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(Reasons(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // Nor a job: the paper query waits for its answer on a connection of its own.
  ASSERT_TRUE(WaitUntil(
      [] {
        for (int n = 1; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin"));
             n++) {
          const fs::path name = dir_ / ("printer/connection-" + std::to_string(n));
          if (ReadFile(name.string() + ".bin") == kStatusQuestion &&
              !fs::exists(name.string() + ".done"))
            return true;
        }
        return false;
      },
      kGuard));
  std::ofstream(dir_ / "quiet.txt") << "QUIET\n";
  const auto start = std::chrono::steady_clock::now();
  const int id = PrintJob(dir_ / "quiet.txt", "text/plain");
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + "QUIET\n" + kCut));
  SetPaper("ok");
}

// CUPS after PPDs: an everywhere queue on the app, as `lpadmin -m everywhere` makes it.
TEST_F(PrinterApp, CupsEverywhereQueuePrintsThroughTheApp) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  const EverywhereQueue queue(Uri("/ipp/print/receipt"));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  const std::string escpos =
      "\x1b"
      "E\x01PAID\n";
  std::ofstream(dir_ / "paid.bin", std::ios::binary) << escpos;
  ASSERT_EQ(Shell("pdftoppm -r 100 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "logo"))
                .status,
            0);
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
    const Command lp = queue.Print(c.options, c.file);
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
  // The printer's own defaults reach the jobs of a queue that cannot name the app's attributes.
  const auto setDefaults = [&](const char* cut) {
    return Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/set-defaults.test",
               std::string("-d drawer=none -d cut=") + cut)
        .status;
  };
  ASSERT_EQ(setDefaults("none"), 0);
  ASSERT_EQ(queue.Print("-o raw", dir_ / "paid.bin").status, 0);
  EXPECT_EQ(ToHex(NextJobBytes()), ToHex(kPrologue + escpos));
  ASSERT_EQ(setDefaults("job"), 0);
  EXPECT_TRUE(WaitUntil(
      [&] { return Shell(queue.server + "lpstat -o everywhere").output.empty(); }, kGuard))
      << Shell(queue.server + "lpstat -o everywhere").output;
}

// A PNG and a PWG raster page whose dots spell real-time commands, within a row and across a row's
// end, print without them: the drawer of a client that may not open it stays shut.
TEST_F(PrinterApp, NoBandSpellsARealTimeCommand) {
  const std::vector<std::string> rows = RowsSpellingRealTimeCommands();
  WriteDotsPng(dir_ / "real-time.png", rows);
  // The 80 mm roll's full width, 639 dots, of which the head prints dots 31 to 606.
  cups_page_header2_t header;
  cupsRasterInitPWGHeader(&header, pwgMediaForPWG("om_80mm-roll_80x297mm"), "sgray_8", 203, 203,
                          "one-sided", nullptr);
  header.cupsHeight = rows.size();
  const fs::path pwg = dir_ / "real-time.pwg";
  const int fd = open(pwg.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_PWG);
  cupsRasterWriteHeader2(raster, &header);
  for (const std::string& row : rows) {
    std::string line(header.cupsBytesPerLine, '\xff');
    for (int x = 0; x < 576; x++)
      if (row[x / 8] & (0x80 >> (x % 8))) line[31 + x] = '\0';
    cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(line.data()), line.size());
  }
  cupsRasterClose(raster);
  close(fd);
  for (const auto& [file, format] : {std::pair{dir_ / "real-time.png", "image/png"},
                                     std::pair{pwg, "image/pwg-raster"}}) {
    const int id = PrintJob(file, format);
    ASSERT_GT(id, 0) << format;
    EXPECT_EQ(FinalState(id), "completed") << format;
    const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
    EXPECT_EQ(printed.rows.size(), rows.size()) << format;
    EXPECT_EQ(RealTimeFault(printed, rows), "") << format;
  }
}

}  // namespace
