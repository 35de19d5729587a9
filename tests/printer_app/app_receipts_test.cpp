// The app's last receipts: pictures on the printer's Receipts page for an administrator only, the
// last N of -o keep-receipts=N (none by default), each the same dots that reached the printer; and
// the preview: printer, which only draws.
#include <cups/http.h>
#include <png.h>

#include <regex>

#include "app_fixture.h"
#include "receipt_documents.h"

namespace {

struct Picture {
  int jobId = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> grey;  // row after row, 0 black, 255 white
  std::string png;
};

// The pictures on a Receipts page, in its order.
std::vector<Picture> PicturesOn(const std::string& page) {
  std::vector<Picture> pictures;
  const std::regex shown(
      R"re(<h2 class="title">Job (\d+), [0-9: -]+</h2>\s*<p><img src="data:image/png;base64,([^"]+)")re");
  for (std::sregex_iterator at(page.begin(), page.end(), shown), end; at != end; ++at) {
    Picture picture;
    picture.jobId = std::stoi((*at)[1].str());
    const std::string base64 = (*at)[2].str();
    picture.png.resize(base64.size());
    int length = static_cast<int>(picture.png.size());
    httpDecode64_2(picture.png.data(), &length, base64.c_str());
    picture.png.resize(static_cast<size_t>(length));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, picture.png.data(), picture.png.size())) {
      image.format = PNG_FORMAT_GRAY;
      picture.grey.resize(PNG_IMAGE_SIZE(image));
      png_image_finish_read(&image, nullptr, picture.grey.data(), 0, nullptr);
      picture.width = static_cast<int>(image.width);
      picture.height = static_cast<int>(image.height);
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// What `tool` reads in the picture (zbarimg, tesseract), its messages left out.
std::string ReadBack(const Picture& picture, const fs::path& folder, const std::string& tool,
                     const std::string& arguments = "") {
  const fs::path file = folder / ("job-" + std::to_string(picture.jobId) + ".png");
  std::ofstream(file, std::ios::binary) << picture.png;
  return ReadBackWith(tool + " " + Quote(file) + " " + arguments);
}

const std::string kSale =
    "\x1b"
    "a\x01\x1d!\x11"
    "Vorn Cafe\n" +
    std::string("\x1d!\0", 3) +
    "\x1dh\x50\x1dkC\x0d"
    "4006381333931\n";

class ReceiptsApp : public PrinterApp {
 protected:
  static void SetUpTestSuite() { StartApp({"-o", "keep-receipts=3"}); }

  static std::string Page(const std::string& printer = "receipt") {
    return Shell("curl -s " +
                 Quote("http://localhost:" + std::to_string(port_) + "/" + printer + "/receipts"))
        .output;
  }
};

TEST_F(ReceiptsApp, AnAdministratorSeesTheLastJobsAsTheyReachedThePrinter) {
  std::ofstream(dir_ / "first.txt") << "First\n";
  std::ofstream(dir_ / "order.txt") << "Espresso\nCroissant\n";
  std::ofstream(dir_ / "sale.bin", std::ios::binary) << kSale;
  WriteLongReceiptPng(dir_ / "receipt.png", 500, 400, "https://vorn.example/r/42");
  const int first = PrintJob(dir_ / "first.txt", "text/plain");
  ASSERT_EQ(FinalState(first), "completed");
  NextJobBytes();
  const int image = PrintJob(dir_ / "receipt.png", "image/png");
  ASSERT_EQ(FinalState(image), "completed");
  const std::string printed = NextJobBytes();
  const int text = PrintJob(dir_ / "order.txt", "text/plain");
  ASSERT_EQ(FinalState(text), "completed");
  const int sale = PrintJob(dir_ / "sale.bin", "application/vnd.vorn-escpos");
  ASSERT_EQ(FinalState(sale), "completed");
  std::vector<Picture> pictures;
  ASSERT_TRUE(WaitUntil([&] { return (pictures = PicturesOn(Page())).size() == 3; }, kGuard))
      << Page();
  // The last three, newest first.
  EXPECT_EQ(pictures[0].jobId, sale);
  EXPECT_EQ(pictures[1].jobId, text);
  EXPECT_EQ(pictures[2].jobId, image);
  for (const Picture& picture : pictures) EXPECT_EQ(picture.width, 640);  // the 80 mm roll
  // The image job: the printer's dots, row for row, between the roll's margins.
  const PrintedRaster raster = DecodePrintedRaster(printed);
  const Picture& drawn = pictures[2];
  ASSERT_EQ(drawn.height, static_cast<int>(raster.rows.size()) + 1);  // and the cut
  long differing = 0;
  for (size_t y = 0; y < raster.rows.size(); y++)
    for (int x = 0; x < 576; x++)
      differing += Dot(raster.rows[y], x) != (drawn.grey[y * drawn.width + 32 + x] == 0);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(ReadBack(drawn, dir_, "zbarimg -q --raw"), "https://vorn.example/r/42");
  EXPECT_EQ(ReadBack(pictures[1], dir_, "OMP_THREAD_LIMIT=1 tesseract", "stdout --psm 6"),
            "Espresso\nCroissant");
  EXPECT_EQ(ReadBack(pictures[0], dir_, "zbarimg -q"), "EAN-13:4006381333931");
}

// Receipts hold customers' data: another user gets the page refused, with no picture in it.
TEST_F(ReceiptsApp, AnotherUserSeesNoPictures) {
  std::ofstream(dir_ / "sale.bin", std::ios::binary) << kSale;
  ASSERT_EQ(FinalState(PrintJob(dir_ / "sale.bin", "application/vnd.vorn-escpos")), "completed");
  ASSERT_TRUE(WaitUntil([&] { return PicturesOn(Page()).size() == 1; }, kGuard)) << Page();
  const std::string url = Quote("http://localhost:" + std::to_string(port_) + "/receipt/receipts");
  const Command asNobody = Shell("runuser -u nobody -- curl -s -w '\\n%{http_code}' " + url);
  EXPECT_EQ(asNobody.output.substr(asNobody.output.rfind('\n') + 1), "403");
  EXPECT_EQ(asNobody.output.find("data:image"), std::string::npos);
  EXPECT_EQ(asNobody.output.find("Job "), std::string::npos);
}

// A printer that only draws: the job completes at once, nothing reaches a printer, and its
// picture is on the preview printer's page at the model's width.
TEST_F(ReceiptsApp, APreviewPrinterOnlyDraws) {
  const Command create = Ipp("/ipp/system", SOURCE_DIR "/tests/printer_app/create-printer.test",
                             "-d name=preview -d driver=vorn_58mm -d device=preview:");
  ASSERT_EQ(create.status, 0) << create.output;
  std::ofstream(dir_ / "sale.bin", std::ios::binary) << kSale;
  const int connections = static_cast<int>(
      std::distance(fs::directory_iterator(dir_ / "printer"), fs::directory_iterator{}));
  const Command run =
      Ipp("/ipp/print/preview", "print-job.test",
          "-f " + Quote(dir_ / "sale.bin") + " -d filetype=application/vnd.vorn-escpos");
  const int id = JobId(run.output);
  ASSERT_GT(id, 0) << run.output;
  std::vector<Picture> pictures;
  ASSERT_TRUE(
      WaitUntil([&] { return (pictures = PicturesOn(Page("preview"))).size() == 1; }, kGuard))
      << Page("preview");
  EXPECT_EQ(pictures[0].jobId, id);
  EXPECT_EQ(pictures[0].width, 464);  // the 58 mm roll
  EXPECT_EQ(ReadBack(pictures[0], dir_, "zbarimg -q"), "EAN-13:4006381333931");
  EXPECT_EQ(static_cast<int>(
                std::distance(fs::directory_iterator(dir_ / "printer"), fs::directory_iterator{})),
            connections);
  EXPECT_TRUE(PicturesOn(Page()).empty());  // the other printer's page has none of it
}

// Without -o keep-receipts nothing is kept: the page says how to keep them.
TEST_F(PrinterApp, KeepsNoReceiptsByDefault) {
  std::ofstream(dir_ / "sale.txt") << "SALE 3.00\n";
  ASSERT_EQ(FinalState(PrintJob(dir_ / "sale.txt", "text/plain")), "completed");
  const std::string page =
      Shell("curl -s " + Quote("http://localhost:" + std::to_string(port_) + "/receipt/receipts"))
          .output;
  EXPECT_NE(page.find("No receipts are kept. The server keeps the last N of each printer with "
                      "<code>-o keep-receipts=N</code>."),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("data:image"), std::string::npos);
  const std::string home =
      Shell("curl -s " + Quote("http://localhost:" + std::to_string(port_) + "/receipt/")).output;
  // In the page's navigation and over its list of jobs.
  const std::string link = "<a class=\"btn\" href=\"/receipt/receipts\">Receipts</a>";
  const size_t first = home.find(link);
  ASSERT_NE(first, std::string::npos) << home;
  EXPECT_NE(home.find(link, first + 1), std::string::npos) << home;
  EXPECT_GT(home.find(link, first + 1), home.find(">Jobs</a>")) << home;
}

}  // namespace
