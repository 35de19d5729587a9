// The installed driver under a real, private CUPS scheduler: what reaches the backend, and the log.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>

#include "escpos_stream.h"
#include "filter_runner.h"
#include "ipptool_output.h"
#include "model_checks.h"
#include "printed_raster.h"
#include "receipt_documents.h"
#include "shell.h"
#include "simple_pdf.h"
#include "stream_commands.h"

namespace {

namespace fs = std::filesystem;
constexpr auto kGuard = std::chrono::seconds(30);

class Scheduler : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(geteuid(), 0u) << "the scheduler tests run cupsd, which needs root";
    dir_ = MakeTempDir("vorn-cups");
    const std::string root = dir_ / "root";
    const Command install = Shell("DESTDIR=" + Quote(root) + " cmake --install " BUILD_DIR);
    ASSERT_EQ(install.status, 0) << install.output;
    const Command start = Shell(SOURCE_DIR "/scripts/private-scheduler start " + Quote(dir_) + " " +
                                Quote(root) + " " RECORD_BACKEND);
    ASSERT_EQ(start.status, 0) << start.output;
    const std::string socket = dir_ / "cups.sock";
    setenv("CUPS_SERVER", socket.c_str(), 1);
    cupsSetServer(socket.c_str());
    const std::string out = dir_ / "out";
    for (const std::string& admin : std::initializer_list<std::string>{
             "lpadmin -p receipt -E -v record:" + out + " -m vorn/vorn.ppd",
             "lpadmin -p slow -E -v record:" + out + "?slow -m vorn/vorn.ppd",
             "lpadmin -p defaults -E -v record:" + out + " -m vorn/vorn.ppd",
             "lpadmin -p defaults -o cupsDarkness-default=High -o Cut-default=CutMedia",
             "lpadmin -p dark -E -v record:" + out + " -m vorn/vorn.ppd",
             "lpadmin -p dark -o cupsDarkness=Dark",
             "lpadmin -p answering -E -v record:" + out + "?answer -m vorn/vorn.ppd",
         }) {
      const Command run = Shell(admin);
      ASSERT_EQ(run.status, 0) << admin << "\n" << run.output;
    }
  }

  static void TearDownTestSuite() {
    if (dir_.empty()) return;
    Shell(SOURCE_DIR "/scripts/private-scheduler stop " + Quote(dir_));
    fs::remove_all(dir_);
  }

  static fs::path File(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Submits with lp and returns the job id, 0 when lp refused.
  static int Print(const std::string& queue, const std::string& options, const fs::path& file) {
    const Command run = Shell("lp -d " + queue + " " + options + " " + Quote(file));
    const std::string marker = "request id is " + queue + "-";
    const size_t at = run.output.find(marker);
    EXPECT_NE(at, std::string::npos) << run.output;
    return at == std::string::npos ? 0 : atoi(run.output.c_str() + at + marker.size());
  }

  static ipp_jstate_t JobState(int id) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int i = 0; i < count; i++)
      if (jobs[i].id == id) state = jobs[i].state;
    cupsFreeJobs(count, jobs);
    return state;
  }

  static ipp_jstate_t AwaitEnd(int id) {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    WaitUntil([&] { return (state = JobState(id)) >= IPP_JSTATE_CANCELED; }, kGuard);
    return state;
  }

  static std::string Received(int id) {
    return ReadFile(dir_ / "out" / ("job-" + std::to_string(id) + ".bin"));
  }

  // The scheduler's log lines for one job, without their level and time.
  static std::string JobLog(int id) {
    std::istringstream log(ReadFile(dir_ / "log" / "error_log"));
    const std::string tag = "[Job " + std::to_string(id) + "] ";
    std::string line, lines;
    while (std::getline(log, line))
      if (const size_t at = line.find(tag); at != std::string::npos)
        lines += line.substr(at + tag.size()) + "\n";
    return lines;
  }

  // Waits until the job's log holds `text`: the log is written after the job changed state.
  static bool AwaitLog(int id, const std::string& text) {
    return WaitUntil([&] { return JobLog(id).find(text) != std::string::npos; }, kGuard);
  }

  // Prints and waits for the end; the job's bytes after the paper query that starts every
  // receipt, or "" when it did not complete.
  static std::string PrintToEnd(const std::string& queue, const std::string& options,
                                const fs::path& file) {
    const int id = Print(queue, options, file);
    const ipp_jstate_t state = AwaitEnd(id);
    EXPECT_EQ(state, IPP_JSTATE_COMPLETED) << file << "\n" << JobLog(id);
    if (state != IPP_JSTATE_COMPLETED) return "";
    const std::string job = Received(id);
    EXPECT_EQ(ToHex(job.substr(0, kStatusQuestion.size())), ToHex(kStatusQuestion)) << file;
    return job.rfind(kStatusQuestion, 0) == 0 ? job.substr(kStatusQuestion.size()) : job;
  }

  static inline fs::path dir_;
};

// What every raster job must look like: the prologue, whole bands of the 80 mm head, the cut.
void ExpectWellFormedRaster(const std::string& job, const PrintedRaster& printed) {
  EXPECT_EQ(ToHex(job.substr(0, 5)), "1B 40 12 23 08");
  EXPECT_EQ(ToHex(job.substr(job.size() >= 4 ? job.size() - 4 : 0)), kCutHex);
  EXPECT_EQ(printed.error, "");
  EXPECT_EQ(printed.widthBytes, 72);
  EXPECT_GT(printed.bands, 0);
}

int InkedRows(const PrintedRaster& printed) {
  int inked = 0;
  for (const std::string& row : printed.rows)
    inked += row.find_first_not_of('\0') != std::string::npos;
  return inked;
}

TEST_F(Scheduler, InstalledPpdPassesCupstestppd) {
  const Command test = TestInstalledPpd(dir_ / "root");
  EXPECT_EQ(test.status, 0) << test.output;
  EXPECT_NE(test.output.find(": PASS"), std::string::npos) << test.output;
}

// Each model by its roll and resolution; the 80 mm, 203 dpi one keeps the name of the queues made
// before.
TEST_F(Scheduler, LpinfoListsEachModel) {
  const Command models = Shell("lpinfo -m");
  EXPECT_EQ(models.status, 0);
  for (const char* line : {"vorn/vorn-58mm.ppd Vorn Thermal Receipt Printer, 58 mm roll, 203 dpi\n",
                           "vorn/vorn.ppd Vorn Thermal Receipt Printer, 80 mm roll, 203 dpi\n",
                           "vorn/vorn-80mm-180dpi.ppd Vorn Thermal Receipt Printer, 80 mm roll, "
                           "180 dpi\n",
                           "vorn/generic-escpos-58mm.ppd Generic ESC/POS receipt printer, 58 mm "
                           "roll, 203 dpi\n",
                           "vorn/generic-escpos-80mm.ppd Generic ESC/POS receipt printer, 80 mm "
                           "roll, 203 dpi\n",
                           "vorn/generic-escpos-80mm-180dpi.ppd Generic ESC/POS receipt printer, "
                           "80 mm roll, 180 dpi\n"})
    EXPECT_NE(models.output.find(line), std::string::npos) << line << models.output;
}

// A queue of the generic model for a printer of another make: text, a PDF and an image reach it
// without a DC2 command, whatever darkness the job names, and a self-test page command sends
// nothing but the reset.
TEST_F(Scheduler, GenericQueueSendsNoDc2Command) {
  const Command add = Shell("lpadmin -p generic -E -v record:" + (dir_ / "out").string() +
                            " -m vorn/generic-escpos-80mm.ppd");
  ASSERT_EQ(add.status, 0) << add.output;
  WriteFramedPng(dir_ / "generic.png", 200, 40);
  const struct {
    fs::path file;
    const char* options;
  } jobs[] = {{File("generic.txt", "TOTAL 7.00\n"), "-o cupsDarkness=High"},
              {File("generic.pdf", FramePdf(80, 4)), "-o cupsDarkness=Dark"},
              {dir_ / "generic.png", ""}};
  for (const auto& job : jobs) {
    const std::string bytes = PrintToEnd("generic", job.options, job.file);
    EXPECT_EQ(ToHex(bytes.substr(0, 2)), "1B 40") << job.file;
    EXPECT_EQ(Dc2Commands(bytes), std::vector<std::string>()) << job.file << " " << ToHex(bytes);
    EXPECT_EQ(ToHex(bytes.substr(bytes.size() >= 4 ? bytes.size() - 4 : 0)), kCutHex) << job.file;
  }
  const int id = Print("generic", "", File("generic.cmd", "#CUPS-COMMAND\nPrintSelfTestPage\n"));
  EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
  EXPECT_EQ(ToHex(Received(id)), "1B 40");  // the command filter's reset alone
}

// The model's name as the web interface lists it, and the sizes as an administrator sees them.
TEST_F(Scheduler, ModelAndSizesHavePlainNames) {
  const std::string socket = (dir_ / "cups.sock").string();
  std::string host;
  for (char c : socket) host += c == '/' ? std::string("%2F") : std::string(1, c);
  const Command ppds = Shell("ipptool -tv " + Quote("ipp://" + host + "/") +
                             " " SOURCE_DIR "/tests/e2e/get-ppds.test");
  // ipptool fails the answer for cups-driverd's "en-US"; the model's entry is what counts.
  EXPECT_TRUE(IppHas(ppds.output, "ppd-make-and-model",
                     "Vorn Thermal Receipt Printer, 80 mm roll, 203 dpi"))
      << ppds.output;
  EXPECT_TRUE(IppHas(ppds.output, "ppd-natural-language", "en"))
      << ppds.output;
  const std::string ppd = ReadFile(dir_ / "etc/ppd/receipt.ppd");
  EXPECT_NE(ppd.find("*DefaultPageSize: 80x297mm\n"), std::string::npos);
  EXPECT_NE(ppd.find("*PageSize 80x297mm/80 mm roll, 297 mm pages:"), std::string::npos);
  EXPECT_NE(ppd.find("*PageSize 80x3000mm/80 mm roll, 3 m pages:"), std::string::npos);
}

TEST_F(Scheduler, JobsReachTheBackendExactly) {
  std::string everyByte;
  for (int i = 0; i < 256; i++) everyByte += static_cast<char>(i);
  const std::string text = "Flat white  7.00\nTOTAL       7.00\n";
  const std::string query = "\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04";
  const fs::path gzipped = File("receipt.txt.gz", "");
  ASSERT_EQ(Shell("printf %s " + Quote(text) + " | gzip -c > " + Quote(gzipped)).status, 0);

  // The PPD's shipped defaults: Standard darkness, cut after each job; the paper sensor asked first.
  const std::string standard = kStatusQuestion + "\x1b@\x12#\x08";
  const struct {
    const char* name;
    std::string queue, options;
    fs::path file;
    std::string received;
  } cases[] = {
      {"text with darkness and cut", "receipt", "-o cupsDarkness=High -o Cut=CutMedia",
       File("receipt.txt", text), kStatusQuestion + "\x1b@\x12#\x1f" + text + kCut},
      {"text without options", "receipt", "", File("plain.txt", text), standard + text + kCut},
      {"gzip-compressed text", "receipt", "", gzipped, standard + text + kCut},
      {"binary stream as text", "receipt", "-o document-format=text/plain",
       File("stream.bin", everyByte), standard + everyByte + kCut},
      {"raw bypasses the driver", "receipt", "-o raw", File("raw.txt", text), text},
      // a maintenance job takes none of the queue's receipt defaults
      {"command file", "receipt", "-o document-format=application/vnd.cups-command",
       File("maintenance", "#CUPS-COMMAND\nPrintSelfTestPage\nClean\nReportStatus\n"),
       "\x1b@\x12T\x1b@" + query},
      {"server-side defaults", "defaults", "", File("defaults.txt", text),
       kStatusQuestion + "\x1b@\x12#\x1f" + text + kCut},
      {"per-job options over defaults", "defaults", "-o cupsDarkness=Light -o Cut=noCutMedia",
       File("override.txt", text), kStatusQuestion + "\x1b@\x12#\x04" + text},
      {"a file name that names options", "receipt", "-o Cut=CutMedia",
       File("noCutMedia cupsDarkness=Light order.txt", text), standard + text + kCut},
      {"queue default set with lpadmin -o", "dark", "", File("dark.txt", text),
       kStatusQuestion + "\x1b@\x12#\x10" + text + kCut},
      {"two copies, each cut off", "receipt", "-n 2", File("copies.txt", text),
       standard + text + kCut + text + kCut},
      {"the cash drawer after printing", "receipt", "-o CashDrawer=CashDrawerAfter",
       File("drawer.txt", text), standard + text + std::string("\x1bp\0\x19\xfa", 5) + kCut},
      // CUPS refuses an empty document; a lone ESC @ prints nothing.
      {"the drawer opened without printing", "receipt",
       "-o document-format=text/plain -o CashDrawer=CashDrawerAfter -o Cut=noCutMedia",
       File("open-drawer", "\x1b@"), standard + "\x1b@" + std::string("\x1bp\0\x19\xfa", 5)},
      {"a UTF-8 receipt in PC858", "receipt", "-o CodePage=PC858",
       File("euro.txt", "Caf\xc3\xa9 cr\xc3\xa8me  3,50 \xe2\x82\xac\n"),
       standard + "\x1bt\x13" + "Caf\x82 cr\x8ame  3,50 \xd5\n" + kCut},
      {"ESC @ first: raw, whatever the name", "receipt", "", File("escpos.txt", "\x1b@" + text),
       "\x1b@" + text},
      {"ESC @ first, sent as text", "receipt", "-o document-format=text/plain",
       File("escpos2.txt", "\x1b@" + text), standard + "\x1b@" + text + kCut},
  };
  for (const auto& c : cases) {
    const int id = Print(c.queue, c.options, c.file);
    ASSERT_GT(id, 0) << c.name;
    EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << c.name << "\n" << JobLog(id);
    EXPECT_EQ(ToHex(Received(id)), ToHex(c.received)) << c.name;
  }
}

// The backend answers each status request as a printer does: the filter has sent the query and
// takes the answer while it waits, not after the job.
TEST_F(Scheduler, StatusQueriesReachThePrinterWhileTheFilterWaits) {
  const int id = Print("answering", "-o document-format=application/vnd.cups-command",
                       File("status.cmd", "#CUPS-COMMAND\nReportStatus\nReportLevels\n"));
  ASSERT_GT(id, 0);
  EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
  EXPECT_EQ(ToHex(Received(id)),
            ToHex("\x1b@\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04\x10\x04\x04"));
  // One line for each batch of answers; how the five requests fall into batches varies with the
  // stale bytes that the backend sends first.
  std::istringstream answers(ReadFile(dir_ / "out" / ("job-" + std::to_string(id) + ".answers")));
  int answered = 0, count = 0;
  std::string outcome;
  while (answers >> count >> outcome) {
    answered += count;
    EXPECT_EQ(outcome, "read");
  }
  EXPECT_EQ(answered, 5);
}

// The administrator's guide's recipe for running the driver without a queue.
TEST_F(Scheduler, CupsfilterRecipeRunsTheDriver) {
  const fs::path out = dir_ / "cupsfilter.bin";
  const Command run =
      Shell("(cupsfilter -c " + Quote(dir_ / "cups-files.conf") + " -p " +
            Quote(dir_ / "data/model/vorn/vorn.ppd") +
            " -e -m printer/receipt -o cupsDarkness=High -n 2 " +
            Quote(File("cupsfilter.txt", "Total 7.00\n")) + " > " + Quote(out) + ")");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("INFO: Printing Completed!"), std::string::npos) << run.output;
  EXPECT_EQ(ToHex(ReadFile(out)), ToHex("\x1b@\x12#\x1fTotal 7.00\n" + kCut + "Total 7.00\n" + kCut));
}

TEST_F(Scheduler, PdfPrintsAsRasterOnlyAsLongAsItsContent) {
  const int id = Print("receipt", "", SOURCE_DIR "/examples/receipt.pdf");
  ASSERT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
  const std::string job = Received(id).substr(kStatusQuestion.size());
  const PrintedRaster printed = DecodePrintedRaster(job);
  ExpectWellFormedRaster(job, printed);
  // The 120 mm receipt on the 3 m page: its content is about 100 mm, 800 rows.
  EXPECT_GT(printed.rows.size(), 600u);
  EXPECT_LT(printed.rows.size(), 960u);
  EXPECT_GT(InkedRows(printed), 300);
  EXPECT_TRUE(AwaitLog(id, "PAGE: 1 1")) << JobLog(id);
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ReadFile(dir_ / "log/page_log").find(" " + std::to_string(id) + " [") !=
               std::string::npos;
      },
      kGuard));
}

// cups-filters makes the copies; each copy is cut off from the next, a PDF's as a text job's.
TEST_F(Scheduler, EveryCopyIsCutOff) {
  const fs::path pdf = SOURCE_DIR "/examples/receipt.pdf";
  const std::string once = PrintToEnd("receipt", "", pdf);
  const std::string twice = PrintToEnd("receipt", "-n 2", pdf);
  ASSERT_GT(once.size(), 9u);
  const std::string body = once.substr(5, once.size() - 9);  // between the prologue and the cut
  const std::string cut = once.substr(once.size() - 4);
  EXPECT_TRUE(twice == once.substr(0, 5) + body + cut + body + cut)
      << twice.size() << " bytes for " << once.size();
  std::vector<std::vector<unsigned char>> logo(40, std::vector<unsigned char>(100, 0));
  WriteGreyPng(dir_ / "copies.png", logo);
  const PrintedRaster images = DecodePrintedRaster(PrintToEnd("receipt", "-n 3", dir_ / "copies.png"));
  EXPECT_EQ(images.cuts, 3);
  EXPECT_EQ(InkedRows(images), 120);
}

TEST_F(Scheduler, ImagesAndTheTestPagePrintAsRaster) {
  const fs::path png = dir_ / "logo.png";
  ASSERT_EQ(Shell("pdftoppm -r 60 -png -singlefile " SOURCE_DIR "/examples/receipt.pdf " +
                  Quote(dir_ / "logo"))
                .status,
            0);
  for (const fs::path& file : {png, fs::path("/usr/share/cups/data/testprint")}) {
    const std::string job = PrintToEnd("receipt", "", file);
    const PrintedRaster printed = DecodePrintedRaster(job);
    ExpectWellFormedRaster(job, printed);
    EXPECT_GT(InkedRows(printed), 100) << file;
  }
}

TEST_F(Scheduler, EveryPageCutOffOnRequest) {
  const fs::path pdf =
      File("two-pages.pdf", SimplePdf(80, 100, {{{10, 50, 60, 20}}, {{10, 50, 60, 20}}}));
  const PrintedRaster every =
      DecodePrintedRaster(PrintToEnd("receipt", "-o Cut=PageCutMedia", pdf));
  const PrintedRaster end = DecodePrintedRaster(PrintToEnd("receipt", "", pdf));
  EXPECT_EQ(every.cuts, 2);
  EXPECT_EQ(end.cuts, 1);
  EXPECT_EQ(every.rows.size(), end.rows.size() - 24);  // the cut instead of the 3 mm gap
}

// An 80 x 1000 mm receipt on a custom size: printed whole, from its first bar to its last.
TEST_F(Scheduler, LongCustomSizeReceiptPrintsWhole) {
  const fs::path pdf = File("long.pdf", SimplePdf(80, 1000, {{{10, 990, 60, 5}, {10, 5, 60, 5}}}));
  const std::string job = PrintToEnd("receipt", "-o media=Custom.80x1000mm", pdf);
  const PrintedRaster printed = DecodePrintedRaster(job);
  ExpectWellFormedRaster(job, printed);
  EXPECT_NEAR(static_cast<double>(printed.rows.size()), 990 * 7.99, 16);  // 5 to 995 mm
  EXPECT_NEAR(InkedRows(printed), 2 * 5 * 7.99, 4);
}

TEST_F(Scheduler, CancelledRasterJobEndsCanceledWithWholeBands) {
  const fs::path pdf = File("black.pdf", SimplePdf(80, 1000, {{{0, 0, 80, 1000}}}));
  const int id = Print("slow", "-o media=Custom.80x1000mm", pdf);
  ASSERT_GT(id, 0);
  const fs::path partial = dir_ / "out" / ("job-" + std::to_string(id) + ".bin.part");
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::error_code missing;
        return fs::file_size(partial, missing) > 20000 && !missing;
      },
      kGuard))
      << JobLog(id);
  ASSERT_EQ(Shell("cancel slow-" + std::to_string(id)).status, 0);
  EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_CANCELED);
  EXPECT_TRUE(WaitUntil(
      [&] { return fs::exists(dir_ / "out" / ("job-" + std::to_string(id) + ".bin")); }, kGuard));
  const std::string job = Received(id);
  const PrintedRaster printed = DecodePrintedRaster(job);
  EXPECT_EQ(printed.error, "");
  EXPECT_LT(printed.rows.size(), 7000u) << "the job was not cancelled";
  EXPECT_TRUE(AwaitLog(id, "Printing Canceled!\n")) << JobLog(id);
}

TEST_F(Scheduler, FilterMessagesReachTheJobLog) {
  const int text = Print("receipt", "", File("log.txt", "x\n"));
  const int commands = Print("receipt", "-o document-format=application/vnd.cups-command",
                             File("log.cmd", "#CUPS-COMMAND\nAutoConfigure\nReportLevels\n"));
  EXPECT_TRUE(AwaitLog(text, "Printing Completed!\n")) << JobLog(text);
  EXPECT_TRUE(AwaitLog(commands, "Don\\'t Support Reportlevels!\n")) << JobLog(commands);
  const std::string log = JobLog(commands);
  EXPECT_LT(log.find("AutoConfigure Printer!\n"), log.find("Don\\'t Support Reportlevels!\n"));
}

TEST_F(Scheduler, CancelledJobEndsCanceledAndTheFilterSaysSo) {
  const int id = Print("slow", "-o Cut=CutMedia", File("long.txt", std::string(4 << 20, 'a')));
  ASSERT_GT(id, 0);
  const fs::path partial = dir_ / "out" / ("job-" + std::to_string(id) + ".bin.part");
  const bool reading = WaitUntil(
      [&] {
        std::error_code missing;
        const auto size = fs::file_size(partial, missing);
        return !missing && size > 0;
      },
      kGuard);
  ASSERT_TRUE(reading) << "the backend never started reading";
  ASSERT_EQ(Shell("cancel slow-" + std::to_string(id)).status, 0);
  EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_CANCELED);
  EXPECT_TRUE(AwaitLog(id, "Printing Canceled!\n")) << JobLog(id);
  EXPECT_TRUE(
      AwaitLog(id, "(" + std::string(dir_ / "bin/filter/texttovorn") + ") exited with no errors"))
      << JobLog(id);
}

// Receipts longer than 297 mm at the queue's defaults: 1:1 (80 mm pages are placed on the 80 mm
// roll's page, not fitted), the bars 5 mm from both ends, the code near the end readable.
TEST_F(Scheduler, LongReceiptsPrintAtTheirOwnLengthAndTheirCodesScan) {
  WriteLongReceiptPng(dir_ / "long.png", 576, 6000, "PNG-6000");
  const struct {
    fs::path file;
    double rows, barDots;  // the bars' span and width, as the document draws them
    std::string code;
  } cases[] = {
      {File("600.pdf", LongReceiptPdf(600, "PDF-600")), 590 * kDotsPerMm, 60 * kDotsPerMm,
       "PDF-600"},
      {File("1500.pdf", LongReceiptPdf(1500, "PDF-1500")), 1490 * kDotsPerMm, 60 * kDotsPerMm,
       "PDF-1500"},
      {dir_ / "long.png", 5920, 416, "PNG-6000"},
  };
  for (const auto& c : cases) {
    const std::string job = PrintToEnd("receipt", "", c.file);
    const PrintedRaster printed = DecodePrintedRaster(job);
    ExpectWellFormedRaster(job, printed);
    const InkExtent ink = InkExtentOf(printed);
    EXPECT_NEAR(ink.dots(), c.barDots, c.barDots * 0.015) << c.file;
    EXPECT_NEAR(ink.rows(), c.rows, c.rows * 0.015) << c.file;
    EXPECT_EQ(ScanQr(printed, dir_ / "scan.pgm", ink.lastRow - 400), c.code) << c.file;
  }
}

// A receipt longer than the 3 m page is fitted to it whole, its proportions kept.
TEST_F(Scheduler, ReceiptLongerThanThreeMetresIsFittedToThem) {
  const std::string job = PrintToEnd("receipt", "", File("4000.pdf", LongReceiptPdf(4000, "4M")));
  const PrintedRaster printed = DecodePrintedRaster(job);
  ExpectWellFormedRaster(job, printed);
  const InkExtent ink = InkExtentOf(printed);
  const double scale = 3000.0 / 4000;
  EXPECT_NEAR(ink.dots(), 60 * scale * kDotsPerMm, 60 * scale * kDotsPerMm * 0.015);
  EXPECT_NEAR(ink.rows(), 3990 * scale * kDotsPerMm, 3990 * scale * kDotsPerMm * 0.015);
  EXPECT_EQ(ScanQr(printed, dir_ / "scan.pgm", ink.lastRow - 400), "4M");
}

// PostScript reaches pdftovorn as PDF on its standard input, through CUPS's gstopdf: a 600 mm
// receipt prints at its own length too, its code readable.
TEST_F(Scheduler, PostScriptReceiptPrintsAtItsOwnLength) {
  const fs::path pdf = File("600-ps.pdf", LongReceiptPdf(600, "PS-600"));
  const fs::path ps = dir_ / "600.ps";
  ASSERT_EQ(Shell("pdftops " + Quote(pdf) + " " + Quote(ps)).status, 0);
  const int id = Print("receipt", "", ps);
  ASSERT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
  EXPECT_TRUE(AwaitLog(id, "/gstopdf")) << JobLog(id);
  const PrintedRaster printed = DecodePrintedRaster(Received(id).substr(kStatusQuestion.size()));
  const InkExtent ink = InkExtentOf(printed);
  EXPECT_NEAR(ink.rows(), 590 * kDotsPerMm, 590 * kDotsPerMm * 0.015);
  EXPECT_EQ(ScanQr(printed, dir_ / "scan-ps.pgm", ink.lastRow - 400), "PS-600");
}

// A PDF that lies about its size: a page that says it is 100 m long is fitted to 3 m, one whose box
// makes no sense keeps the queue's page.
TEST_F(Scheduler, PdfThatLiesAboutItsSizePrintsWithinTheLongestPage) {
  const std::string page100m = SimplePdf(80, 100000, {{{10, 99990, 60, 5}, {10, 5, 60, 5}}});
  std::string nonsense = SimplePdf(80, 100, {{{10, 50, 60, 20}}});
  const size_t box = nonsense.find("/MediaBox [");
  ASSERT_NE(box, std::string::npos);
  nonsense.replace(box, nonsense.find(']', box) - box + 1, "/MediaBox [0 0 -1e308 nan]");
  const int id = Print("receipt", "", File("100m.pdf", page100m));
  ASSERT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
  const PrintedRaster fitted = DecodePrintedRaster(Received(id));
  EXPECT_LE(fitted.rows.size(), 3000 * kDotsPerMm + 1);
  EXPECT_GT(InkedRows(fitted), 0);
  const int odd = Print("receipt", "", File("nonsense.pdf", nonsense));
  EXPECT_EQ(AwaitEnd(odd), IPP_JSTATE_COMPLETED) << JobLog(odd);
  EXPECT_LE(DecodePrintedRaster(Received(odd)).rows.size(), 297 * kDotsPerMm);
}

// A short receipt on the long default page uses the paper it used on the 297 mm page.
TEST_F(Scheduler, ShortReceiptUsesOnlyItsOwnLength) {
  const fs::path pdf = File("100.pdf", LongReceiptPdf(100, "SHORT"));
  const PrintedRaster onLong = DecodePrintedRaster(PrintToEnd("receipt", "", pdf));
  const PrintedRaster onA4 =
      DecodePrintedRaster(PrintToEnd("receipt", "-o PageSize=80x297mm", pdf));
  EXPECT_NEAR(static_cast<double>(onLong.rows.size()), 90 * kDotsPerMm, 8);  // 5 to 95 mm
  EXPECT_NEAR(static_cast<double>(onLong.rows.size()), static_cast<double>(onA4.rows.size()), 2);
}

// A page as a browser or an office program lays it out on the queue's default page: a block at
// its top, a footer at its bottom. Both print, the blank paper between them cut to 10 mm.
TEST_F(Scheduler, PageLaidOutOnTheDefaultPageCostsAnOrdinaryPage) {
  for (const ModelCase& model : kModelCases) {
    const std::string queue = std::string("footer-") + model.driver;
    const Command add = Shell("lpadmin -p " + queue + " -E -v record:" + (dir_ / "out").string() +
                              " -m vorn/" + model.ppd);
    ASSERT_EQ(add.status, 0) << add.output;
    const double roll = model.rollMm, left = (roll - 40) / 2;
    const fs::path pdf = File(queue + ".pdf", SimplePdf(roll, 297, {{{left, 267, 40, 20},
                                                                      {left, 5, 40, 2}}}));
    const PrintedRaster printed = DecodePrintedRaster(PrintToEnd(queue, "", pdf));
    const InkExtent ink = InkExtentOf(printed);
    const double dotsPerMm = model.dpi / 25.4;
    EXPECT_NEAR(ink.rows(), (20 + 10 + 2) * dotsPerMm, 6) << queue << ": the block to the footer";
    EXPECT_NEAR(InkedRows(printed), (20 + 2) * dotsPerMm, 4) << queue << ": the footer is there";
    EXPECT_NEAR(ink.dots(), 40 * dotsPerMm, 3) << queue;
  }
  // A queue whose default page is the 3 m roll, as queues made with the previous version have: the
  // blank paper before the footer is cut to 10 mm.
  const Command add = Shell("lpadmin -p footer-roll -E -v record:" + (dir_ / "out").string() +
                            " -m vorn/vorn.ppd -o PageSize=80x3000mm");
  ASSERT_EQ(add.status, 0) << add.output;
  const fs::path pdf = File("footer-roll.pdf", SimplePdf(80, 3000, {{{20, 2970, 40, 20},
                                                                      {20, 8, 40, 2}}}));
  const PrintedRaster printed = DecodePrintedRaster(PrintToEnd("footer-roll", "", pdf));
  EXPECT_LE(printed.rows.size(), 320 * kDotsPerMm);
  EXPECT_NEAR(InkExtentOf(printed).rows(), (20 + 10 + 2) * kDotsPerMm, 6);
  EXPECT_NEAR(InkedRows(printed), (20 + 2) * kDotsPerMm, 4);  // the footer is there
}

// The page-length rule on each head: Chromium's four-line ticket laid out on the whole roll and on
// the 297 mm page, chosen by the queue's default, by the job or by the document's own size, with
// the browser's header and footer, prints as a ticket; an 80 x 60 mm receipt (a page as wide as the
// roll, shorter than it is wide) prints upright; a receipt of its own length 1:1.
TEST_F(Scheduler, PageLengthRuleOnEachHead) {
  for (const ModelCase& model : kModelCases) {
    const std::string queue = std::string("length-") + model.driver;
    const Command add = Shell("lpadmin -p " + queue + " -E -v record:" + (dir_ / "out").string() +
                              " -m vorn/" + model.ppd);
    ASSERT_EQ(add.status, 0) << add.output;
    const double roll = model.rollMm, dotsPerMm = model.dpi / 25.4;
    const std::string size = std::to_string(model.rollMm) + "x";
    const fs::path onRoll = ChromiumTicketPdf(dir_, roll, 3000, true);
    const fs::path onPage = ChromiumTicketPdf(dir_, roll, 297, true);
    const struct {
      fs::path file;
      std::string options;
    } tickets[] = {
        {onRoll, ""},  {onRoll, "-o PageSize=" + size + "3000mm"},
        {onPage, ""},  {onPage, "-o media=" + size + "297mm"},
    };
    for (const auto& t : tickets) {
      const PrintedRaster printed = DecodePrintedRaster(PrintToEnd(queue, t.options, t.file));
      const double paperMm = printed.rows.size() / dotsPerMm;
      EXPECT_LE(paperMm, 100) << queue << " " << t.file << " " << t.options;
      EXPECT_GT(InkedRows(printed), 12 * dotsPerMm) << queue << " " << t.file << " " << t.options;
    }
    // A bar across the top of an 80 x 60 mm page: along the head when upright.
    const fs::path shortPage =
        File(queue + "-60.pdf", SimplePdf(roll, 60, {{{10, 50, roll - 20, 3}}}));
    for (const std::string& options : {std::string(), "-o media=" + size + "3000mm"}) {
      const InkExtent ink = InkExtentOf(DecodePrintedRaster(PrintToEnd(queue, options, shortPage)));
      EXPECT_NEAR(ink.dots(), (roll - 20) * dotsPerMm, 3) << queue << " " << options;
      EXPECT_NEAR(ink.rows(), 3 * dotsPerMm, 2) << queue << " " << options;
    }
  }
}

// A 400 x 150 logo, a black corner at its top left: upright and a pixel to a dot unless the job
// turns or scales it.
TEST_F(Scheduler, LogoPrintsUprightAtItsOwnSize) {
  std::vector<std::vector<unsigned char>> pixels(150, std::vector<unsigned char>(400, 255));
  for (int y = 0; y < 150; y++)
    for (int x = 0; x < 400; x++)
      if (y < 30 && x < 60) pixels[y][x] = 0;
      else if (y == 0 || y == 149 || x == 0 || x == 399) pixels[y][x] = 0;
  WriteGreyPng(dir_ / "logo.png", pixels);
  const struct {
    const char* options;
    int rows, dots;  // what the logo's frame covers
  } cases[] = {
      {"", 150, 400},
      {"-o orientation-requested=4", 400, 150},
      {"-o fit-to-page", 216, 576},
  };
  for (const auto& c : cases) {
    const std::string job = PrintToEnd("receipt", c.options, dir_ / "logo.png");
    const PrintedRaster printed = DecodePrintedRaster(job);
    ExpectWellFormedRaster(job, printed);
    const InkExtent ink = InkExtentOf(printed);
    EXPECT_EQ(ink.dots(), c.dots) << c.options;
    EXPECT_EQ(ink.firstDot, (576 - c.dots) / 2) << c.options;
    // The corner: top left upright, bottom left turned a quarter counter-clockwise.
    ASSERT_EQ(ink.rows(), c.rows) << c.options;
    const int cornerRow = c.rows == 400 ? ink.lastRow - 5 : ink.firstRow + 5;
    EXPECT_TRUE(Dot(printed.rows[cornerRow], ink.firstDot + 10)) << c.options;
    EXPECT_FALSE(Dot(printed.rows[cornerRow], ink.lastDot - 10)) << c.options;
  }
}

// Every model on its own head at its own resolution: a PDF of its roll with a frame at the edges
// of what the page prints, the same at both ends of the custom widths, a logo a pixel to a dot and
// a wider one fitted to the head.
TEST_F(Scheduler, EachModelPrintsOnItsHead) {
  const fs::path logo = dir_ / "logo.png", wide = dir_ / "wide.png";
  WriteFramedPng(logo, 200, 80);
  WriteFramedPng(wide, 800, 80);
  for (const ModelCase& model : kModelCases) {
    const std::string queue = std::string("model-") + model.driver;
    const Command add = Shell("lpadmin -p " + queue + " -E -v record:" + (dir_ / "out").string() +
                              " -m vorn/" + model.ppd);
    ASSERT_EQ(add.status, 0) << add.output;
    std::vector<PrintCase> cases = FrameCases(model, model.ppdMarginMm);
    cases.push_back({ReadFile(logo), "", 200});
    cases.push_back({ReadFile(wide), "", static_cast<double>(model.headDots)});
    for (const auto& c : cases) {
      const bool pdf = c.document[0] == '%';
      const fs::path file = File(queue + (pdf ? ".pdf" : ".png"), c.document);
      ExpectFrameOnHead(DecodePrintedRaster(PrintToEnd(queue, c.options, file)), model, c.dots,
                        queue + " " + c.options + (pdf ? " PDF" : " PNG"));
    }
  }
}

// The text lines of a printer stream, as the stream reader finds them outside commands: what the
// printer writes in its own font, a line for each line feed.
std::vector<std::string> TextLines(const std::string& stream) {
  std::vector<std::string> lines(1);
  EscPosEvents events{&lines,
                      [](void* context, const unsigned char* bytes, size_t length) {
                        static_cast<std::vector<std::string>*>(context)->back().append(
                            reinterpret_cast<const char*>(bytes), length);
                      },
                      [](void* context, const EscPosCommand& command) {
                        if (command.info != nullptr && strcmp(command.info->name, "LF") == 0)
                          static_cast<std::vector<std::string>*>(context)->emplace_back();
                      },
                      [](void*, const EscPosCommand&, const unsigned char*, size_t) {}};
  static EscPosReader reader;
  StartEscPosReader(reader);
  ReadEscPos(reader, reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), events);
  EXPECT_TRUE(FinishEscPos(reader, events));
  return lines;
}

// Presses the web interface's Print Test Page for `queue`, as a browser does (the session's cookie
// and its form value); the job's id from the answer, 0 when there is none.
int PressPrintTestPage(const fs::path& dir, const std::string& queue) {
  const std::string web = "curl -s --unix-socket " + Quote(dir / "cups.sock") + " ";
  const std::string page = Quote("http://localhost/printers/" + queue);
  const std::string cookies = Quote(dir / "web-cookies");
  Shell(web + "-c " + cookies + " -o /dev/null " + page);
  const std::string jar = ReadFile(dir / "web-cookies");
  const size_t at = jar.find("org.cups.sid\t");
  EXPECT_NE(at, std::string::npos) << jar;
  if (at == std::string::npos) return 0;
  const std::string sid = jar.substr(at + 13, jar.find('\n', at) - at - 13);
  const std::string answer =
      Shell(web + "-b " + cookies + " -d " + Quote("OP=print-test-page&org.cups.sid=" + sid) + " " +
            page)
          .output;
  const std::string marker = queue + "-";
  const size_t id = answer.find(marker, answer.find("Test page sent; job ID is"));
  EXPECT_NE(id, std::string::npos) << answer;
  return id == std::string::npos ? 0 : atoi(answer.c_str() + id + marker.size());
}

// The queue's own test receipt: at most 150 mm, every line within the head, with the model, its
// resolution, the darkness, a grey ramp and a row of the head's full width.
void ExpectTestReceipt(const std::string& job, const ModelCase& model, const std::string& queue) {
  const PrintedRaster printed = DecodePrintedRaster(job);
  EXPECT_EQ(printed.error, "") << queue;
  EXPECT_EQ(printed.widthBytes, model.headDots / 8) << queue;
  EXPECT_EQ(printed.cuts, 1) << queue;
  EXPECT_EQ(ToHex(job.substr(0, 5)), "1B 40 12 23 10") << queue;  // the queue's darkness
  const std::vector<std::string> lines = TextLines(job);
  std::string text;
  for (const std::string& line : lines) {
    EXPECT_LE(static_cast<int>(line.size()), model.headDots / 12) << queue << ": " << line;
    text += line + " ";
  }
  const std::string dpi = std::to_string(model.dpi) + " dpi";
  for (const std::string& shown :
       {std::string("Vorn Thermal Receipt Printer, ") + std::to_string(model.rollMm) + " mm roll, " + dpi,
        "Resolution: " + dpi, "Head: " + std::to_string(model.headDots) + " dots",
        std::string("Darkness: Dark (16 of 31)"), "Printer: " + queue})
    EXPECT_NE(text.find(shown), std::string::npos) << queue << ": " << shown << "\n" << text;
  // The head's full width: a row with every dot; the ramp: ink growing from left to right.
  int fullRows = 0, rampRows = 0;
  for (const std::string& row : printed.rows) {
    if (row.size() != static_cast<size_t>(model.headDots / 8)) continue;
    fullRows += row.find_first_not_of('\xff') == std::string::npos;
    int left = 0, right = 0;
    for (int x = 0; x < model.headDots / 4; x++) {
      left += Dot(row, x);
      right += Dot(row, model.headDots - 1 - x);
    }
    rampRows += left < model.headDots / 16 && right > model.headDots / 5;
  }
  EXPECT_GE(fullRows, 2) << queue;
  EXPECT_GE(rampRows, 32) << queue;
  // Font A's lines at the printer's default spacing, 1/6 inch, the title's twice as tall.
  const double lineDots = model.dpi / 6.0;
  const double length =
      (static_cast<double>(printed.rows.size()) + (lines.size() + 1) * lineDots) * 25.4 / model.dpi;
  EXPECT_LE(length, 150) << queue;
  EXPECT_GT(length, 40) << queue;
}

// A job's closing banner sheet, as `lp -o job-sheets` asks for it, after the job's receipt: the
// banner receipt names the job, and is no test receipt. A title holding commands reaches the filter
// as "Untitled" (the scheduler's own name for a job whose name it refuses), so none of its bytes
// reach the printer.
TEST_F(Scheduler, BannerSheetSendsNoCommandOfTheTitle) {
  const Command add = Shell("lpadmin -p banner -E -v record:" + (dir_ / "out").string() +
                            " -m vorn/generic-escpos-58mm.ppd");
  ASSERT_EQ(add.status, 0) << add.output;
  const struct {
    std::string title, shown;
  } titles[] = {
      {"Lunch", "Lunch"},
      {"Lunch\x1bp0\x19\xfa", "Untitled"},
      {"\x10\x14\x02\x01\x08Lunch", "Untitled"},
      {"\x1b@Lunch\x1dV\x42\x01", "Untitled"},
      {"\x1b=\x02Lunch\x10\x14\x01\x01\x01", "Untitled"},
  };
  for (const auto& t : titles) {
    const int id = Print("banner", "-o job-sheets=none,standard -t " + Quote(t.title),
                         File("banner.txt", "TOTAL 7.00\n"));
    ASSERT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
    const std::string cut("\x1dV\x42\0", 4);
    const std::string receiptThenBanner = kStatusQuestion + "\x1b@TOTAL 7.00\n" + cut +
                                          kStatusQuestion + "\x1b@Job " + std::to_string(id) +
                                          "\nroot\n" + t.shown + "\n" + cut;
    EXPECT_EQ(ToHex(Received(id)), ToHex(receiptThenBanner)) << ToHex(t.title);
  }
}

// CUPS's test page from `lp` and from the web interface's Print Test Page, on every model.
TEST_F(Scheduler, TestPageIsAShortReceiptOnEachModel) {
  for (const ModelCase& model : kModelCases) {
    const std::string queue = std::string("test-") + model.driver;
    const Command add = Shell("lpadmin -p " + queue + " -E -v record:" + (dir_ / "out").string() +
                              " -m vorn/" + model.ppd + " -o cupsDarkness=Dark");
    ASSERT_EQ(add.status, 0) << add.output;
    ExpectTestReceipt(PrintToEnd(queue, "", "/usr/share/cups/data/testprint"), model, queue);
    const int id = PressPrintTestPage(dir_, queue);
    ASSERT_GT(id, 0) << queue;
    ASSERT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
    ExpectTestReceipt(Received(id).substr(kStatusQuestion.size()), model, queue);
  }
}

// A custom page narrower than the head prints whole, without fit-to-page: a frame at the very
// edges of a 58 mm page on the 80 mm models prints both of its sides, 58 mm apart.
TEST_F(Scheduler, CustomWidthKeepsItsEdges) {
  const fs::path pdf = File("edges-58.pdf", SimplePdf(58, 200, {{{0, 4, 58, 1},
                                                                   {0, 195, 58, 1},
                                                                   {0, 4, 1, 192},
                                                                   {57, 4, 1, 192}}}));
  for (const ModelCase& model : kModelCases) {
    if (model.rollMm != 80) continue;
    const std::string queue = std::string("edges-") + model.driver;
    const Command add = Shell("lpadmin -p " + queue + " -E -v record:" + (dir_ / "out").string() +
                              " -m vorn/" + model.ppd);
    ASSERT_EQ(add.status, 0) << add.output;
    ExpectFrameOnHead(DecodePrintedRaster(PrintToEnd(queue, "-o media=Custom.58x200mm", pdf)), model,
                      Dots(model, 58), queue);
  }
}

// A network printer that answers the paper sensor's question from a state the test sets, on a
// socket:// queue: CUPS's socket backend carries its answers back to the filter.
class PaperQueue : public Scheduler {
 protected:
  void SetUp() override {
    printer_ = dir_ / "paper-printer";
    ASSERT_TRUE(StartFakePrinter(FAKE_PRINTER, printer_, "port", pid_));
    const std::string port = ReadFile(printer_ / "port");
    const Command add = Shell("lpadmin -p paper -E -v socket://127.0.0.1:" +
                              port.substr(0, port.find('\n')) + " -m vorn/vorn.ppd");
    ASSERT_EQ(add.status, 0) << add.output;
  }
  void TearDown() override {
    Shell("lpadmin -x paper");
    Stop(pid_);
  }
  void SetPaper(const std::string& state) { WritePrinterState(printer_, state); }
  static std::string Reasons() {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/printers/paper");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::string reasons;
    ipp_attribute_t* attr = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; i < ippGetCount(attr); i++) reasons += std::string(ippGetString(attr, i, nullptr)) + " ";
    ippDelete(response);
    return reasons;
  }
  // Each connection's bytes, in the order the printer took them.
  std::vector<std::string> Connections() {
    std::vector<std::string> all;
    for (int n = 1; fs::exists(printer_ / ("connection-" + std::to_string(n) + ".bin")); n++)
      all.push_back(ReadFile(printer_ / ("connection-" + std::to_string(n) + ".bin")));
    return all;
  }
  static int Printed(const std::vector<std::string>& connections, const std::string& content) {
    int count = 0;
    for (const std::string& bytes : connections)
      for (size_t at = 0; (at = bytes.find(content, at)) != std::string::npos; at++) count++;
    return count;
  }
  fs::path printer_;
  pid_t pid_ = -1;
};

// Out of paper: a text job and a PDF job wait, nothing printed, media-empty shown; the roll back,
// each prints once and the reason goes.
TEST_F(PaperQueue, NoReceiptGoesIntoAnEmptyPrinter) {
  SetPaper("out");
  const int text = Print("paper", "", File("waiting.txt", "WAITING TEXT\n"));
  const int pdf = Print("paper", "", SOURCE_DIR "/examples/receipt.pdf");
  ASSERT_TRUE(AwaitLog(text, "waiting for a new roll")) << JobLog(text);
  EXPECT_TRUE(WaitUntil([&] { return Reasons().find("media-empty") != std::string::npos; },
                        kGuard))
      << Reasons();
  EXPECT_EQ(Printed(Connections(), "\x1b@"), 0);
  SetPaper("ok");
  EXPECT_EQ(AwaitEnd(text), IPP_JSTATE_COMPLETED) << JobLog(text);
  EXPECT_EQ(AwaitEnd(pdf), IPP_JSTATE_COMPLETED) << JobLog(pdf);
  const std::vector<std::string> connections = Connections();
  EXPECT_EQ(Printed(connections, "WAITING TEXT\n"), 1);
  EXPECT_GT(Printed(connections, "\x1dv0"), 0);  // the PDF's bands
  EXPECT_EQ(Printed(connections, "\x1b@\x12#"), 2);  // two receipts, each once
  EXPECT_TRUE(WaitUntil([&] { return Reasons().find("media-empty") == std::string::npos; },
                        kGuard))
      << Reasons();
}

TEST_F(PaperQueue, CancelWhileWaitingPrintsNothing) {
  SetPaper("out");
  const int id = Print("paper", "-o CashDrawer=CashDrawerAfter", File("never.txt", "NEVER\n"));
  ASSERT_TRUE(AwaitLog(id, "waiting for a new roll")) << JobLog(id);
  ASSERT_EQ(Shell("cancel paper-" + std::to_string(id)).status, 0);
  EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_CANCELED);
  SetPaper("ok");
  const std::vector<std::string> connections = Connections();
  EXPECT_EQ(Printed(connections, "NEVER"), 0);
  EXPECT_EQ(Printed(connections, "\x1b@"), 0);
  EXPECT_EQ(Printed(connections, "\x1bp"), 0);
}

// The cover open, the cutter failed, the printer offline: on the queue as its reason (lpstat
// too), the job waiting with nothing printed and saying why, then printed once when the printer is
// ready again.
TEST_F(PaperQueue, NoReceiptGoesIntoAStoppedPrinter) {
  const struct {
    const char* state;
    const char* reason;
    const char* waiting;
  } cases[] = {
      {"cover-open", "cover-open", "The cover is open (cover-open), waiting for it to be closed"},
      {"cutter-error", "cutter-error", "The cutter has failed (cutter-error), waiting for"},
      {"offline", "offline-report", "The printer is offline (offline-report), waiting for"},
  };
  for (const auto& c : cases) {
    SetPaper(c.state);
    const std::string content = std::string("HELD ") + c.state + "\n";
    const int id = Print("paper", "", File(std::string(c.state) + ".txt", content));
    ASSERT_TRUE(AwaitLog(id, c.waiting)) << JobLog(id);
    EXPECT_TRUE(WaitUntil([&] { return Reasons().find(c.reason) != std::string::npos; }, kGuard))
        << c.state << ": " << Reasons();
    EXPECT_NE(Shell("lpstat -l -p paper").output.find(c.reason), std::string::npos) << c.state;
    EXPECT_EQ(Printed(Connections(), content), 0) << c.state;
    SetPaper("ok");
    EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
    EXPECT_EQ(Printed(Connections(), content), 1) << c.state;
    EXPECT_TRUE(WaitUntil([&] { return Reasons().find(c.reason) == std::string::npos; }, kGuard))
        << c.state << ": " << Reasons();
  }
}

// The drawer's sensor on the queue, as a report that a job does not wait for.
TEST_F(PaperQueue, AnOpenDrawerIsShownAndPrinted) {
  SetPaper("drawer-open");
  const int id = Print("paper", "", File("drawer.txt", "DRAWER\n"));
  EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
  EXPECT_EQ(Printed(Connections(), "DRAWER\n"), 1);
  EXPECT_TRUE(WaitUntil(
      [&] { return Reasons().find("cash-drawer-open-report") != std::string::npos; }, kGuard))
      << Reasons();
}

TEST_F(PaperQueue, PaperNearItsEndIsShownAndPrinted) {
  SetPaper("low");
  const int id = Print("paper", "", File("low.txt", "LOW\n"));
  EXPECT_EQ(AwaitEnd(id), IPP_JSTATE_COMPLETED) << JobLog(id);
  EXPECT_EQ(Printed(Connections(), "LOW\n"), 1);
  EXPECT_TRUE(WaitUntil([&] { return Reasons().find("media-low") != std::string::npos; }, kGuard))
      << Reasons();
}

// A printer on a serial line, a pseudo-terminal standing in for it, on CUPS's own serial backend:
// the receipt goes down the line and the paper sensor's answer comes back up it.
class SerialQueue : public Scheduler {
 protected:
  void SetUp() override {
    line_ = dir_ / "serial-line";
    ASSERT_TRUE(StartFakePrinter(FAKE_SERIAL_PRINTER, line_, "device", pid_));
    const std::string device = ReadFile(line_ / "device");
    const Command add = Shell("lpadmin -p serial -E -v serial:" + device.substr(0, device.find('\n')) +
                              "?baud=115200+bits=8+parity=none+flow=none -m vorn/vorn.ppd");
    ASSERT_EQ(add.status, 0) << add.output;
  }
  void TearDown() override {
    Shell("lpadmin -x serial");
    Stop(pid_);
  }
  void SetPaper(const std::string& state) { WritePrinterState(line_, state); }
  // The line once the printer has read a receipt past the first `from` bytes to its cut: the
  // backend ends its job when the bytes are in the terminal, before the printer has read them.
  std::string LineThroughNextCut(size_t from) {
    std::string line;
    WaitUntil(
        [&] {
          line = ReadFile(line_ / "line.bin");
          return line.size() >= from + kCut.size() &&
                 line.compare(line.size() - kCut.size(), kCut.size(), kCut) == 0;
        },
        kGuard);
    return line;
  }
  fs::path line_;
  pid_t pid_ = -1;
};

TEST_F(SerialQueue, ReceiptsGoDownTheLineAndThePaperStateComesBack) {
  const int text = Print("serial", "", File("serial.txt", "SERIAL 7.00\n"));
  ASSERT_EQ(AwaitEnd(text), IPP_JSTATE_COMPLETED) << JobLog(text);
  const std::string first = LineThroughNextCut(0);
  EXPECT_EQ(ToHex(first), ToHex(kStatusQuestion + "\x1b@\x12#\x08SERIAL 7.00\n" + kCut));
  SetPaper("low");
  const int pdf = Print("serial", "", SOURCE_DIR "/examples/receipt.pdf");
  ASSERT_EQ(AwaitEnd(pdf), IPP_JSTATE_COMPLETED) << JobLog(pdf);
  EXPECT_TRUE(AwaitLog(pdf, "media-low")) << JobLog(pdf);
  const std::string line = LineThroughNextCut(first.size());
  const std::string second = line.substr(first.size());
  ASSERT_EQ(second.rfind(kStatusQuestion, 0), 0u) << ToHex(second.substr(0, 16));
  const PrintedRaster printed = DecodePrintedRaster(second.substr(kStatusQuestion.size()));
  ExpectWellFormedRaster(second.substr(kStatusQuestion.size()), printed);
  EXPECT_GT(InkedRows(printed), 300);
}

}  // namespace
