// vorn-printer-app under a shop's load: many clients at once, every document type, several
// printers; no request may hang and every job ends completed, printed once.
#include <map>

#include "app_default_folders.h"
#include "ipptool_output.h"
#include "model_checks.h"

namespace {

constexpr int kPrinters = 4;
constexpr int kClients = 20;
constexpr int kJobsEach = 10;
// A request that takes longer has hung: a job is acknowledged once its document is spooled.
constexpr int kHangSeconds = 60;

// One of each document type that a till or a CUPS queue sends; text is written per job.
struct Document {
  const char* format;
  fs::path file;
};

std::vector<Document> WriteDocuments(const fs::path& folder) {
  WriteFramedPng(folder / "logo.png", 200, 80);
  EXPECT_EQ(Shell("cd " + Quote(folder) + " && pdftoppm -r 50 -gray -jpeg -singlefile " SOURCE_DIR
                  "/examples/receipt.pdf receipt")
                .status,
            0);
  WritePwgRaster(folder / "bar.pwg");
  WritePwgLines(folder / "bar.urf", "om_80mm-roll_80x297mm", "sgray_8", 203, {100},
                [](size_t, unsigned y, std::string& line) {
                  if (y >= 40 && y < 60) line.assign(line.size(), '\0');
                },
                0, CUPS_RASTER_WRITE_APPLE);
  return {{"text/plain", ""},
          {"image/png", folder / "logo.png"},
          {"image/jpeg", folder / "receipt.jpg"},
          {"image/pwg-raster", folder / "bar.pwg"},
          {"image/urf", folder / "bar.urf"}};
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
  return n;
}

class ShopLoad : public AppAtDefaultFolders {};

TEST_F(ShopLoad, TwentyClientsOfEveryDocumentTypeOnFourPrintersNeverHang) {
  const fs::path root = MakeTempDir("vorn-app-load");
  const int port = FreePort();
  const pid_t app = StartOwnApp(root, port);
  pid_t printers[kPrinters];
  for (int p = 0; p < kPrinters; p++) {
    const fs::path folder = root / ("printer" + std::to_string(p));
    ASSERT_TRUE(StartFakePrinter(BIN_DIR "/fake-network-printer", folder, "port", printers[p]));
    ASSERT_TRUE(AddTill(port, ReadFile(folder / "port"), "till" + std::to_string(p)));
  }
  const std::vector<Document> documents = WriteDocuments(root);
  const auto uri = [&](int printer) {
    return Quote("ipp://localhost:" + std::to_string(port) + "/ipp/print/till" +
                 std::to_string(printer));
  };
  std::string clients;
  int texts = 0;
  for (int c = 0; c < kClients; c++) {
    std::string loop;
    for (int j = 0; j < kJobsEach; j++) {
      const Document& document = documents[(c + j) % documents.size()];
      fs::path file = document.file;
      if (file.empty()) {
        file = root / ("c" + std::to_string(c) + "-" + std::to_string(j) + ".txt");
        std::ofstream(file) << "LOAD " << c << " " << j << "\n";
        texts++;
      }
      loop += "timeout " + std::to_string(kHangSeconds) + " ipptool -t -f " + Quote(file) +
              " -d filetype=" + document.format + " " + uri(c % kPrinters) +
              " print-job.test >/dev/null; echo \"" + document.format + " $?\"; ";
    }
    clients += "(" + loop + ") & ";
  }
  const Command run = Shell(clients + "wait");
  EXPECT_EQ(Count(run.output, " 0\n"), static_cast<size_t>(kClients * kJobsEach)) << run.output;
  EXPECT_EQ(Count(run.output, " 124\n"), 0u) << "requests that hung";
  const Command asked = Shell("timeout " + std::to_string(kHangSeconds) + " ipptool -t " + uri(0) +
                              " get-printer-attributes.test");
  EXPECT_EQ(asked.status, 0) << asked.output;
  // Every job ends completed, and each text prints once.
  std::string printed;
  size_t completed = 0;
  for (int p = 0; p < kPrinters; p++) {
    const auto jobs = [&](const char* which) {
      return OwnIpp(port, "/ipp/print/till" + std::to_string(p),
                    SOURCE_DIR "/tests/printer_app/jobs-in-state.test",
                    std::string("-d which=") + which)
          .output;
    };
    EXPECT_TRUE(WaitUntil([&] { return IppCount(jobs("not-completed"), "job-id") == 0; },
                          std::chrono::seconds(180)))
        << p << ": " << jobs("not-completed");
    const std::string ended = jobs("completed");
    completed += static_cast<size_t>(IppCount(ended, "job-state", "completed"));
    EXPECT_EQ(IppCount(ended, "job-state", "completed"), IppCount(ended, "job-id"))
        << ended;
    const fs::path folder = root / ("printer" + std::to_string(p));
    for (int n = 1; fs::exists(folder / ("connection-" + std::to_string(n) + ".bin")); n++)
      printed += ReadFile(folder / ("connection-" + std::to_string(n) + ".bin"));
  }
  EXPECT_EQ(completed, static_cast<size_t>(kClients * kJobsEach));
  EXPECT_EQ(Count(printed, "LOAD "), static_cast<size_t>(texts));
  for (int c = 0; c < kClients; c++)
    for (int j = 0; j < kJobsEach; j++) {
      if (!documents[(c + j) % documents.size()].file.empty()) continue;
      EXPECT_EQ(Count(printed, "LOAD " + std::to_string(c) + " " + std::to_string(j) + "\n"), 1u)
          << c << " " << j;
    }
  Stop(app);
  for (const pid_t printer : printers) Stop(printer);
  ForgetOwnApp(root);
}

// Past the printer's limit of completed jobs (100, PAPPL's default), the oldest completed jobs are
// forgotten, in the state file and in the app.
TEST_F(ShopLoad, OnlyTheNewestCompletedJobsAreKept) {
  const fs::path root = MakeTempDir("vorn-app-kept");
  const int port = FreePort();
  const pid_t app = StartOwnApp(root, port);
  ASSERT_TRUE(AddTill(port, ReadFile(dir_ / "printer/port")));
  std::ofstream(root / "sale.txt") << "SALE\n";
  std::string clients;
  for (int c = 0; c < 10; c++)
    clients += "(for j in $(seq 1 15); do ipptool -t -f " + Quote(root / "sale.txt") +
               " -d filetype=text/plain " +
               Quote("ipp://localhost:" + std::to_string(port) + "/ipp/print/till") +
               " print-job.test || echo FAILED; done) & ";
  const Command run = Shell(clients + "wait");
  EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
  const auto jobs = [&](const char* which) {
    return OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/jobs-in-state.test",
                  std::string("-d which=") + which)
        .output;
  };
  ASSERT_TRUE(WaitUntil([&] { return Count(jobs("not-completed"), "job-id (integer)") == 0; },
                        std::chrono::seconds(120)));
  const auto savedCompleted = [&] {
    const std::string state = ReadFile(root / "lib/vorn-printer-app.state");
    return Count(state, " state=\"9\"");
  };
  EXPECT_TRUE(WaitUntil([&] { return savedCompleted() == 100; })) << savedCompleted();
  EXPECT_TRUE(WaitUntil([&] { return Count(jobs("completed"), "job-id (integer)") == 100; }))
      << Count(jobs("completed"), "job-id (integer)");
  const auto found = [&](int id) {
    return OwnIpp(port, "/ipp/print/till", SOURCE_DIR "/tests/printer_app/job-state.test",
                  "-d job=" + std::to_string(id))
               .status == 0;
  };
  EXPECT_FALSE(found(1));  // the oldest forgotten, the newest kept
  EXPECT_TRUE(found(150));
  EXPECT_EQ(savedCompleted(), 100u);
  Stop(app);
  ForgetOwnApp(root);
}

}  // namespace
