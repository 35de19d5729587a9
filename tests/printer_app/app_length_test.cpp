// vorn-printer-app and receipts longer than a page: images sent to it, and PDFs through a CUPS
// everywhere queue on it, at their own length, their codes readable; logos upright.
#include "app_fixture.h"
#include "receipt_documents.h"

namespace {

struct Expected {
  double rows, barDots;  // the bars' span and width
  std::string code;
};

void ExpectReceipt(const std::string& job, const Expected& expected, const fs::path& scan) {
  const PrintedRaster printed = DecodePrintedRaster(job);
  EXPECT_EQ(printed.error, "");
  EXPECT_EQ(printed.widthBytes, 72);
  EXPECT_EQ(printed.cuts, 1);
  const InkExtent ink = InkExtentOf(printed);
  EXPECT_NEAR(ink.dots(), expected.barDots, expected.barDots * 0.015) << expected.code;
  EXPECT_NEAR(ink.rows(), expected.rows, expected.rows * 0.015) << expected.code;
  EXPECT_EQ(ScanQr(printed, scan, ink.lastRow - 400), expected.code);
}

// 750 mm a pixel to a dot; 4 m shrunk to the 3 m roll, its proportions kept.
TEST_F(PrinterApp, LongImagesPrintAtTheirOwnLength) {
  WriteLongReceiptPng(dir_ / "750mm.png", 576, 6000, "PNG-750");
  WriteLongReceiptPng(dir_ / "4m.png", 576, 32000, "PNG-4M", 8);  // modules that survive 3/4
  const double scale = 3000 * kDotsPerMm / 32000;
  const struct {
    fs::path file;
    Expected expected;
  } cases[] = {
      {dir_ / "750mm.png", {5920, 416, "PNG-750"}},
      {dir_ / "4m.png", {31920 * scale, 416 * scale, "PNG-4M"}},
  };
  for (const auto& c : cases) {
    const int id = PrintJob(c.file, "image/png");
    ASSERT_GT(id, 0);
    EXPECT_EQ(FinalState(id), "completed");
    ExpectReceipt(NextJobBytes(), c.expected, dir_ / "scan.pgm");
  }
}

// A client's raster page as long as it is: 6000 rows, a bar at the end of them.
TEST_F(PrinterApp, LongRasterPagePrintsWhole) {
  const int id = PrintJob(WritePwg(dir_ / "long.pwg", "om_80mm-roll_80x3000mm", "sgray_8", 203,
                                   6000, 1, 5900, 5920),
                          "image/pwg-raster");
  ASSERT_GT(id, 0);
  EXPECT_EQ(FinalState(id), "completed");
  const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
  const InkExtent ink = InkExtentOf(printed);
  EXPECT_EQ(ink.rows(), 20);
  EXPECT_EQ(printed.rows.size(), 20u);  // the blank paper before it left out
  EXPECT_EQ(ink.dots(), 576);
}

TEST_F(PrinterApp, LogoPrintsUprightAtItsOwnSize) {
  std::vector<std::vector<unsigned char>> pixels(150, std::vector<unsigned char>(400, 255));
  for (int y = 0; y < 150; y++)
    for (int x = 0; x < 400; x++)
      if ((y < 30 && x < 60) || y == 0 || y == 149 || x == 0 || x == 399) pixels[y][x] = 0;
  WriteGreyPng(dir_ / "logo.png", pixels);
  const int id = PrintJob(dir_ / "logo.png", "image/png");
  ASSERT_GT(id, 0);
  const PrintedRaster printed = DecodePrintedRaster(NextJobBytes());
  const InkExtent ink = InkExtentOf(printed);
  ASSERT_EQ(ink.rows(), 150);
  EXPECT_EQ(ink.dots(), 400);
  EXPECT_EQ(ink.firstDot, 88);
  EXPECT_TRUE(Dot(printed.rows[ink.firstRow + 5], ink.firstDot + 10));  // the corner, top left
  EXPECT_FALSE(Dot(printed.rows[ink.firstRow + 5], ink.lastDot - 10));
}

// The queue's page is the app's default roll, 3 m long: a PDF is placed on it 1:1.
TEST_F(PrinterApp, EverywhereQueuePrintsReceiptsAtTheirOwnLength) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  const EverywhereQueue queue(Uri("/ipp/print/receipt"));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  std::ofstream(dir_ / "600.pdf") << LongReceiptPdf(600, "APP-600");
  std::ofstream(dir_ / "1500.pdf") << LongReceiptPdf(1500, "APP-1500");
  std::ofstream(dir_ / "100.pdf") << LongReceiptPdf(100, "APP-100");
  const struct {
    fs::path file;
    Expected expected;
  } cases[] = {
      {dir_ / "600.pdf", {590 * kDotsPerMm, 60 * kDotsPerMm, "APP-600"}},
      {dir_ / "1500.pdf", {1490 * kDotsPerMm, 60 * kDotsPerMm, "APP-1500"}},
      // a short one: no paper beyond its own
      {dir_ / "100.pdf", {90 * kDotsPerMm, 60 * kDotsPerMm, "APP-100"}},
  };
  for (const auto& c : cases) {
    const Command lp = queue.Print("", c.file);
    ASSERT_EQ(lp.status, 0) << lp.output;
    const std::string job = NextJobBytes();
    ExpectReceipt(job, c.expected, dir_ / "scan.pgm");
    if (c.expected.code == "APP-100") {
      const PrintedRaster printed = DecodePrintedRaster(job);
      EXPECT_NEAR(static_cast<double>(printed.rows.size()), 90 * kDotsPerMm, 8);
    }
  }
}

}  // namespace

namespace {

// A page laid out on the app's default 3 m roll, as a client lays a page out on it: a 20 mm block
// 10 mm from the top and a 2 mm footer 8 mm above the end; the rows of each.
struct RollPage {
  double blockFrom = 10, blockTo = 30, footerFrom = 2990, footerTo = 2992;
};

// Both parts print, the block, a 10 mm gap, the footer: no more paper than an ordinary page.
void ExpectBlockAndFooter(const std::string& job, const RollPage& page) {
  const PrintedRaster printed = DecodePrintedRaster(job);
  EXPECT_EQ(printed.error, "");
  const InkExtent ink = InkExtentOf(printed);
  ASSERT_GE(ink.firstRow, 0) << "nothing printed";
  EXPECT_LE(printed.rows.size(), 320 * kDotsPerMm);
  const double block = page.blockTo - page.blockFrom, footer = page.footerTo - page.footerFrom;
  EXPECT_NEAR(ink.rows(), (block + 10 + footer) * kDotsPerMm, 6);
  EXPECT_NEAR(InkExtentOf(printed).dots(), 40 * kDotsPerMm, 3);
  int inked = 0;
  for (const std::string& row : printed.rows) inked += row.find_first_not_of('\0') != std::string::npos;
  EXPECT_NEAR(inked, (block + footer) * kDotsPerMm, 4);  // the footer is there
}

}  // namespace

// A client's PWG raster of the default media, a page laid out on it; kept whole on request.
TEST_F(PrinterApp, PageLaidOutOnTheDefaultRollCostsAnOrdinaryPage) {
  const RollPage page;
  const unsigned rows = static_cast<unsigned>(3000 * kDotsPerMm);
  const auto row = [](double mm) { return static_cast<unsigned>(mm * kDotsPerMm); };
  const fs::path pwg = WritePwgLines(
      dir_ / "roll-page.pwg", "om_80mm-roll_80x3000mm", "sgray_8", 203, {rows},
      [&](size_t, unsigned y, std::string& line) {
        if ((y >= row(page.blockFrom) && y < row(page.blockTo)) ||
            (y >= row(page.footerFrom) && y < row(page.footerTo)))
          line.replace((line.size() - 320) / 2, 320, 320, '\0');
      });
  int id = PrintJob(pwg, "image/pwg-raster");
  ASSERT_GT(id, 0);
  EXPECT_EQ(FinalState(id), "completed");
  ExpectBlockAndFooter(NextJobBytes(), page);
  // blank-paper keep: a form's layout, all of it
  id = PrintJob(pwg, "image/pwg-raster",
                "-d copies=1 -d darkness=0 -d cut=job -d drawer=none -d pin=pin-2 -d codepage=as-sent "
                "-d bands=long -d blank=keep",
                SOURCE_DIR "/tests/printer_app/print-parity.test");
  ASSERT_GT(id, 0);
  EXPECT_EQ(FinalState(id), "completed");
  EXPECT_EQ(DecodePrintedRaster(NextJobBytes()).rows.size(), rows);
}

// The same page as a PDF through a CUPS everywhere queue, whose default page is the app's roll.
TEST_F(PrinterApp, EverywhereQueuePageWithAFooterCostsAnOrdinaryPage) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  const EverywhereQueue queue(Uri("/ipp/print/receipt"));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  const RollPage page;
  std::ofstream(dir_ / "roll-page.pdf")
      << SimplePdf(80, 3000, {{{20, 3000 - page.blockTo, 40, page.blockTo - page.blockFrom},
                                {20, 3000 - page.footerTo, 40, page.footerTo - page.footerFrom}}});
  const Command lp = queue.Print("", dir_ / "roll-page.pdf");
  ASSERT_EQ(lp.status, 0) << lp.output;
  ExpectBlockAndFooter(NextJobBytes(), page);
}
