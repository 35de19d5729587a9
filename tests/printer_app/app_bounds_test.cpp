// vorn-printer-app's bounded cost: a client that stops sending is dropped and its job aborted
// while the next receipt prints; documents that declare more than a receipt can hold are refused
// before anything is decoded; raster copies are read again from the spooled file. Memory is the
// app process's peak (VmHWM).
#include <arpa/inet.h>
#include <cups/ipp.h>

#include "app_fixture.h"
#include "ipptool_output.h"
#include "lying_images.h"
#include "model_checks.h"
#include "receipt_documents.h"

namespace {

constexpr long kMostKiB = 150 * 1024;

// ASan's shadow and quarantine are not the app's: the plain build shows the app's own peak.
void ExpectPeakUnderBound(pid_t app) {
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(MemoryKiB(app, "VmHWM"), kMostKiB);
#else
  EXPECT_GT(MemoryKiB(app, "VmHWM"), 0);
#endif
}

std::string Attribute(const std::string& ipptool, const std::string& name) {
  const size_t at = ipptool.find(name + " (");
  if (at == std::string::npos) return "";
  const size_t value = ipptool.find(" = ", at);
  return ipptool.substr(value + 3, ipptool.find('\n', value) - value - 3);
}

// A raster page header of the 80 mm roll declaring `width`-dot rows, and no rows.
fs::path RasterHeaderOnly(const fs::path& path, cups_mode_t mode, unsigned width) {
  cups_page_header2_t header;
  cupsRasterInitPWGHeader(&header, pwgMediaForPWG("om_80mm-roll_80x297mm"), "sgray_8", 203, 203,
                          "one-sided", nullptr);
  header.cupsWidth = width;
  header.cupsBytesPerLine = width;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = cupsRasterOpen(fd, mode);
  cupsRasterWriteHeader2(raster, &header);
  cupsRasterClose(raster);
  close(fd);
  return path;
}

fs::path Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

class AppBounds : public PrinterApp {
 protected:
  static std::string JobAttributes(int id) {
    return Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-state.test",
               "-d job=" + std::to_string(id))
        .output;
  }

  // The job's id once the app has it, by the job's name.
  static int JobNamed(const std::string& name) {
    int id = 0;
    WaitUntil(
        [&] {
          const std::string out = Ipp("/ipp/print/receipt", SOURCE_DIR
                                      "/tests/printer_app/get-jobs.test")
                                      .output;
          const size_t named = IppFind(out, "job-name", name);
          if (named == std::string::npos) return false;
          id = static_cast<int>(IppInteger(out, "job-id", named));  // PAPPL names it first
          return id > 0;
        },
        kGuard);
    return id;
  }

  // The printer connections since `from` that carry a job's bytes.
  static int JobConnectionsSince(int from) {
    int jobs = 0;
    for (int n = from; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
      if (ReadFile(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")).find("\x1b@") !=
          std::string::npos)
        jobs++;
    return jobs;
  }

  static int NextConnection() {
    int n = 1;
    while (fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin"))) n++;
    return n;
  }

  void ExpectNextReceiptPrints(const std::string& text) {
    std::ofstream(dir_ / "next.txt") << text << "\n";
    const int next = PrintJob(dir_ / "next.txt", "text/plain");
    EXPECT_EQ(FinalState(next), "completed");
    EXPECT_EQ(NextJobBytes(), kPrologue + text + "\n" + kCut);
  }
};

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

ssize_t AppendTo(void* context, ipp_uchar_t* data, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<char*>(data), length);
  return static_cast<ssize_t>(length);
}

// A Print-Job request for `document`, of which the client sends `part` (the first half: a client
// that then waits), held until released when `held`.
std::string PrintJobRequest(const std::string& uri, const std::string& name,
                            const std::string& format, const std::string& document, size_t part,
                            bool held = false) {
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               format.c_str());
  if (held)
    ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
  std::string body;
  ippWriteIO(&body, AppendTo, 1, nullptr, request);
  ippDelete(request);
  const std::string http = "POST /ipp/print/receipt HTTP/1.1\r\nHost: localhost\r\n"
                           "Content-Type: application/ipp\r\nContent-Length: " +
                           std::to_string(body.size() + document.size()) + "\r\n\r\n";
  return http + body + document.substr(0, part);
}

// A streamed PWG raster Print-Job held up PAPPL 1.3's printer for as long as its client waited.
TEST_F(AppBounds, ClientThatStopsSendingIsDroppedAndItsJobAbortedWhileTheNextReceiptPrints) {
  const fs::path pwg = WritePwg(dir_ / "stalled.pwg", "om_80mm-roll_80x297mm", "sgray_8", 203,
                                400, 2, 0, 400);
  std::string text;
  for (int i = 0; i < 500; i++) text += "STALLED LINE " + std::to_string(i) + "\n";
  WriteFramedPng(dir_ / "stalled.png", 576, 400);
  ASSERT_EQ(Shell("cd " + Quote(dir_) + " && pdftoppm -r 100 -gray -jpeg -singlefile " SOURCE_DIR
                  "/examples/receipt.pdf stalled")
                .status,
            0);
  const struct {
    const char* name;
    const char* format;
    std::string document;
  } cases[] = {
      {"stalled-raster", "image/pwg-raster", ReadFile(pwg)},
      {"stalled-text", "text/plain", text},
      {"stalled-png", "image/png", ReadFile(dir_ / "stalled.png")},
      {"stalled-jpeg", "image/jpeg", ReadFile(dir_ / "stalled.jpg")},
  };
  for (const auto& c : cases) {
    const int from = NextConnection();
    const int client = Connect(port_);
    const std::string sent = PrintJobRequest(Uri("/ipp/print/receipt"), c.name, c.format,
                                             c.document, c.document.size() / 2);
    ASSERT_EQ(send(client, sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size()));
    const int stalled = JobNamed(c.name);
    ASSERT_GT(stalled, 0) << c.name;
    ExpectNextReceiptPrints(std::string("AFTER ") + c.name);
    EXPECT_EQ(FinalState(stalled), "aborted") << c.name;
    const std::string attributes = JobAttributes(stalled);
    EXPECT_NE(Attribute(attributes, "job-state-reasons").find("job-data-insufficient"),
              std::string::npos)
        << attributes;
    EXPECT_EQ(Attribute(attributes, "job-state-message"), "The document did not arrive whole.");
    // The app answers and closes the connection.
    char answer[4096];
    EXPECT_TRUE(WaitUntil([&] { return recv(client, answer, sizeof answer, MSG_DONTWAIT) == 0; },
                          kGuard))
        << c.name;
    close(client);
    EXPECT_EQ(JobConnectionsSince(from), 1) << c.name;  // the next receipt's alone
  }
}

// PAPPL 1.3 printed a raster job as it came, whatever its hold; spooled, it waits like any job.
TEST_F(AppBounds, RasterJobHeldUntilReleasedPrintsThen) {
  const std::string pwg = ReadFile(WritePwgRaster(dir_ / "held.pwg"));
  const int client = Connect(port_);
  const std::string sent =
      PrintJobRequest(Uri("/ipp/print/receipt"), "held-raster", "image/pwg-raster", pwg,
                      pwg.size(), true);
  ASSERT_EQ(send(client, sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size()));
  const int id = JobNamed("held-raster");
  ASSERT_GT(id, 0);
  // The app answers once the document is in.
  char answer[4096];
  EXPECT_TRUE(
      WaitUntil([&] { return recv(client, answer, sizeof answer, MSG_DONTWAIT) > 0; }, kGuard));
  EXPECT_EQ(Attribute(JobAttributes(id), "job-state"), "pending-held");
  close(client);
  ASSERT_EQ(Ipp("/ipp/print/receipt", SOURCE_DIR "/tests/printer_app/job-operation.test",
                "-d operation=Release-Job -d job=" + std::to_string(id) + " -d owner=root")
                .status,
            0);
  EXPECT_EQ(FinalState(id), "completed");
  const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
  EXPECT_EQ(InkExtentOf(printed).rows(), 20);  // the page's bar
}

TEST_F(AppBounds, DocumentsThatDeclareMoreThanAReceiptAreRefusedBeforeTheyAreDecoded) {
  const struct {
    fs::path file;
    const char* format;
    const char* message;
  } cases[] = {
      {Write(dir_ / "huge.jpg", ProgressiveJpegStart(20000, 20000, true)), "image/jpeg",
       "The JPEG image is too large: 20000 x 20000 pixels."},
      // few enough pixels, but a progressive decoder's coefficients for them take 150 MB
      {Write(dir_ / "dense.jpg", ProgressiveJpegStart(5000, 5000, false)), "image/jpeg",
       "The JPEG image is too large: 5000 x 5000 pixels."},
      {Write(dir_ / "huge.png", PngStart(60000, 60000)), "image/png",
       "The PNG image is too large: 60000 x 60000 pixels."},
      {RasterHeaderOnly(dir_ / "wide.pwg", CUPS_RASTER_WRITE_PWG, 1000000), "image/pwg-raster",
       "The raster page 1 is too wide: 1000000 dots (at most 2304)."},
      {RasterHeaderOnly(dir_ / "wide.urf", CUPS_RASTER_WRITE_APPLE, 1000000), "image/urf",
       "The raster page 1 is too wide: 1000000 dots (at most 2304)."},
      {WritePwg(dir_ / "long.pwg", "om_80mm-roll_80x3000mm", "sgray_8", 203, 100000),
       "image/pwg-raster", "The raster page 1 is too long: 12512 mm (at most 3000 mm)."},
      {WritePwg(dir_ / "colour.pwg", "om_80mm-roll_80x297mm", "srgb_8", 203, 10),
       "image/pwg-raster",
       "Unsupported raster page 1: 24 bits per pixel, color space 19, 639 dots wide."},
  };
  const int from = NextConnection();
  for (const auto& c : cases) {
    EXPECT_LT(fs::file_size(c.file), 10000u) << c.file;
    const int id = PrintJob(c.file, c.format);
    ASSERT_GT(id, 0);
    EXPECT_EQ(FinalState(id), "aborted") << c.file;
    const std::string attributes = JobAttributes(id);
    EXPECT_EQ(Attribute(attributes, "job-state-message"), c.message) << c.file;
    EXPECT_NE(Attribute(attributes, "job-state-reasons").find("document-unprintable-error"),
              std::string::npos)
        << attributes;
  }
  EXPECT_EQ(JobConnectionsSince(from), 0);  // nothing of them printed
  ExpectNextReceiptPrints("AFTER THE GIANTS");
  ExpectPeakUnderBound(app_);
}

// 200 pages of black 3 m long (a 566 KB file), twice: 690 MB for the printer, the second copy read
// again from the job's file.
TEST_F(AppBounds, RasterCopiesPrintAgainFromTheSpooledFile) {
  const int from = NextConnection();
  const fs::path pages = WritePwg(dir_ / "black.pwg", "om_80mm-roll_80x3000mm", "sgray_8", 203,
                                  23976, 200, 0, 23976);
  const int id = PrintJob(pages, "image/pwg-raster", "-d copies=2 -d cut=job -d drawer=none");
  ASSERT_GT(id, 0);
  EXPECT_EQ(FinalState(id, std::chrono::seconds(120)), "completed");
  // Too long to read whole: the two copies compared a block at a time.
  fs::path job;
  ASSERT_TRUE(WaitUntil([&] {
    for (int n = from; fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")); n++)
      if (fs::exists(dir_ / ("printer/connection-" + std::to_string(n) + ".done")) &&
          fs::file_size(dir_ / ("printer/connection-" + std::to_string(n) + ".bin")) > 1000)
        job = dir_ / ("printer/connection-" + std::to_string(n) + ".bin");
    return !job.empty();
  }));
  const size_t size = fs::file_size(job);
  ASSERT_GT(size, 2u * 200 * 23976 * 72);
  std::ifstream first(job, std::ios::binary), second(job, std::ios::binary);
  std::string head(64, '\0');
  first.read(head.data(), head.size());
  size_t start = 0;  // after the paper queries
  while (head.compare(start, kStatusQuestion.size(), kStatusQuestion) == 0)
    start += kStatusQuestion.size();
  EXPECT_EQ(head.substr(start, kPrologue.size()), kPrologue);
  start += kPrologue.size();
  const size_t copy = (size - start) / 2;
  first.seekg(static_cast<std::streamoff>(start));
  second.seekg(static_cast<std::streamoff>(start + copy));
  std::string a(1 << 20, '\0'), b(1 << 20, '\0');
  size_t same = 0;
  for (size_t left = copy; left > 0;) {
    const size_t block = std::min(left, a.size());
    first.read(a.data(), static_cast<std::streamsize>(block));
    second.read(b.data(), static_cast<std::streamsize>(block));
    if (a.compare(0, block, b, 0, block) != 0) break;
    same += block;
    left -= block;
  }
  EXPECT_EQ(same, copy);
  std::string last(kCut.size(), '\0');
  second.seekg(-static_cast<std::streamoff>(kCut.size()), std::ios::end);
  second.read(last.data(), last.size());
  EXPECT_EQ(last, kCut);
  ExpectPeakUnderBound(app_);
}

}  // namespace
