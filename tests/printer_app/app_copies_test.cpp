// Copies on the app: each copy cut off, and job-impressions-completed what was printed, whether
// the copies come with the job (IPP copies) or as pages from a CUPS everywhere queue.
#include <fstream>

#include "app_default_folders.h"
#include "app_fixture.h"
#include "ipptool_output.h"
#include "raster_stream.h"
#include "receipt_documents.h"
#include "units.h"

namespace {

// The first job's in the answer: the job asked for, or the newest of the completed jobs.
long Impressions(const std::string& answer) {
  return IppInteger(answer, "job-impressions-completed");
}

// One document of each kind that the app prints, for the copies' tests.
struct Documents {
  fs::path raw, text, pdf, png;
};

Documents WriteDocuments(const fs::path& dir) {
  const Documents d{dir / "till.bin", dir / "copies.txt", dir / "copies.pdf", dir / "copies.png"};
  std::ofstream(d.raw, std::ios::binary) << "\x1b@Flat white  3.50\n";
  std::ofstream(d.text) << "Flat white  3.50\n";
  std::ofstream(d.pdf) << SimplePdf(80, 100, {{{10, 50, 60, 20}}});
  std::vector<std::vector<unsigned char>> logo(40, std::vector<unsigned char>(100, 0));
  WriteGreyPng(d.png, logo);
  return d;
}

// Copies asked with the job: each copy is a receipt, cut off, and counts one impression a page.
TEST_F(PrinterApp, EachCopyIsCutOffAndCountedOnce) {
  const Documents d = WriteDocuments(dir_);
  const struct {
    fs::path file;
    const char* format;
    int impressions;  // of two copies
  } cases[] = {{d.raw, "application/octet-stream", 2},
               {d.text, "text/plain", 2},
               {d.png, "image/png", 2},
               {WritePwgRaster(dir_ / "pages.pwg", 3), "image/pwg-raster", 6}};
  for (const auto& c : cases) {
    const int id = PrintJob(c.file, c.format, "-d copies=2 -d cut=job -d drawer=none");
    ASSERT_GT(id, 0) << c.file;
    EXPECT_EQ(FinalState(id), "completed") << c.file;
    EXPECT_EQ(DecodePrintedRaster(NextJobBytes()).cuts, 2) << c.file;
    const std::string answer = Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-impressions.test",
                                   "-d job=" + std::to_string(id))
                                   .output;
    EXPECT_EQ(Impressions(answer), c.impressions) << c.file << "\n" << answer;
  }
}

// `lp -n 2` through a CUPS everywhere queue. CUPS makes a printer's copies itself when the printer
// takes no PDF (the queue's PPD says cupsManualCopies, and its backend then never sends `copies`):
// a PDF, text or picture job's pages come twice, in one job, and a raw job or a PNG, which CUPS
// sends as it is, comes once. The app counts what it printed, and with the cut after every page
// each copy of a PDF or text is a receipt of its own.
TEST_F(PrinterApp, EverywhereQueueCopiesCountWhatPrinted) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  const EverywhereQueue queue(Uri("/ipp/print/receipt"));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  const Documents d = WriteDocuments(dir_);
  const struct {
    fs::path file;
    const char* options;
    const char* cut;  // the app's default
    int printed;      // receipts' contents, each an impression
    int cuts;
  } cases[] = {{d.raw, "-o raw", "job", 1, 1},   {d.png, "", "job", 1, 1},
               {d.text, "", "job", 2, 1},        {d.pdf, "", "job", 2, 1},
               {d.text, "", "page", 2, 2},       {d.pdf, "", "page", 2, 2}};
  for (const auto& c : cases) {
    ASSERT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/set-defaults.test",
                  std::string("-d drawer=none -d cut=") + c.cut)
                  .status,
              0);
    const Command lp = queue.Print(std::string("-n 2 ") + c.options, c.file);
    ASSERT_EQ(lp.status, 0) << lp.output;
    const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
    EXPECT_EQ(printed.cuts, c.cuts) << c.file << " cut=" << c.cut;
    // CUPS ends its job once the app's job has ended.
    ASSERT_TRUE(WaitUntil([&] { return Shell(queue.server + "lpstat -o everywhere").output.empty(); },
                          kGuard))
        << queue.JobsAndLog();
    const std::string jobs =
        Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/completed-jobs.test").output;
    EXPECT_EQ(Impressions(jobs), c.printed) << c.file << " cut=" << c.cut << "\n" << jobs;
  }
  Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/set-defaults.test", "-d drawer=none -d cut=job");
}

}  // namespace

namespace {

// A raster job cut off by a crash after its state was saved with two of its three pages counted:
// printed again from its start, it reports the three pages it printed, not five.
TEST_F(AppAtDefaultFolders, AJobPrintedAgainCountsItsImpressionsFromItsStart) {
  const fs::path root = MakeTempDir("vorn-app-reprint");
  const int port = FreePort();
  pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, ReadFile(dir_ / "printer/port")));
  // Three black pages of 3 m each: about 5 MB to print, seconds at the slow printer's pace.
  const long rows = DotsFromMm(3000, 203);
  const fs::path pages = WritePwg(root / "pages.pwg", "om_80mm-roll_80x3000mm", "sgray_8", 203,
                                  rows, 3, 0, rows);
  std::ofstream(dir_ / "printer/slow");
  const Command sent = OwnIpp(port, "/ipp/print/till", "print-job.test",
                              "-f " + Quote(pages) + " -d filetype=image/pwg-raster");
  const int id = JobId(sent.output);
  ASSERT_GT(id, 0) << sent.output;
  const fs::path state = root / "lib/vorn-printer-app.state";
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(state).find("state=\"5\"") != std::string::npos; }))
      << ReadFile(state);
  kill(app, SIGKILL);
  waitpid(app, nullptr, 0);
  fs::remove(dir_ / "printer/slow");
  // The state as a save after the second page leaves it.
  std::string saved = ReadFile(state);
  size_t job = saved.find("\nJob ");
  while (job != std::string::npos &&
         saved.substr(job, saved.find('\n', job + 1) - job).find(" id=\"" + std::to_string(id) + "\"") ==
             std::string::npos)
    job = saved.find("\nJob ", job + 1);
  ASSERT_NE(job, std::string::npos) << saved;
  job++;
  const size_t end = saved.find('\n', job), count = saved.find(" imcompleted=\"", job);
  if (count < end)
    saved.erase(count, saved.find('"', count + 14) + 1 - count);
  saved.insert(count < end ? count : end, " imcompleted=\"2\"");
  std::ofstream(state, std::ios::trunc) << saved;
  for (int n = 1; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
    seen_.insert(n);
  app = StartOwnApp(root, port);
  EXPECT_EQ(DecodePrintedRaster(NextJobBytes()).cuts, 1);
  std::string answer;
  EXPECT_TRUE(WaitUntil([&] {
    answer = OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/job-impressions.test",
                    "-d job=" + std::to_string(id))
                 .output;
    return IppValue(answer, "job-state") == "completed";
  })) << answer;
  EXPECT_EQ(Impressions(answer), 3) << answer;
  Stop(app);
  ForgetOwnApp(root);
}

}  // namespace
