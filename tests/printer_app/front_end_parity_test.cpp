// The two front ends, one receipt job: each job runs through the CUPS filters (the installed PPD's
// defaults plus options) and through the printer app (the matching attributes), and the printer
// streams must be the same bytes.
#include <cups/raster.h>

#include "app_fixture.h"
#include "raster_stream.h"
#include "receipt_documents.h"

namespace {

constexpr int kWideHeadDots = 576;
constexpr int kPwgWidth = 639;  // the 80 mm roll's full width; the app's head takes the middle 576
constexpr int kPwgLeft = (kPwgWidth - kWideHeadDots) / 2;
constexpr int kRollDots = 640;  // 80 mm at 203 dpi as IPP Everywhere clients send it

// Grey that needs the dither, between white rows at the top and the end.
std::vector<std::string> Page(int height, int seed) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; y++) {
    std::string row(kWideHeadDots, '\xff');
    if (y >= 10 && y < height - 10)
      for (int x = 0; x < kWideHeadDots; x++) row[x] = static_cast<char>((x * 255 / 575 + y * seed) % 256);
    rows.push_back(row);
  }
  return rows;
}

// A page of the roll's whole width with ink up to its edges, margins included: 8-bit grey that
// needs the dither, or 1-bit dots, 1 black.
std::vector<std::string> RollPage(int height, int seed, unsigned bits) {
  std::vector<std::string> rows;
  const int bytes = bits == 1 ? kRollDots / 8 : kRollDots;
  for (int y = 0; y < height; y++) {
    std::string row(bytes, bits == 1 ? '\0' : '\xff');
    if (y >= 10 && y < height - 10)
      for (int x = 0; x < bytes; x++)
        row[x] = static_cast<char>(bits == 1 ? (x * 37 + y * seed) % 256
                                             : (x * 255 / (bytes - 1) + y * seed) % 256);
    rows.push_back(row);
  }
  return rows;
}

struct Raster {
  unsigned width = 0;  // 0: the head's, placed on the roll's width for the app
  unsigned bits = 8;   // 8-bit grey (sgray_8, W) or 1-bit black (black_1, K)
  std::vector<std::vector<std::string>> pages;
};

std::string FilterRaster(const Raster& raster) {
  std::vector<RasterPage> stream;
  for (const auto& rows : raster.pages) {
    RasterPage page;
    page.width = raster.width > 0 ? raster.width : kWideHeadDots;
    page.bits = raster.bits;
    page.space = raster.bits == 1 ? CUPS_CSPACE_K : CUPS_CSPACE_W;
    page.height = rows.size();
    page.rows = rows;
    stream.push_back(page);
  }
  return RasterStream(stream);
}

// The same pages as the PWG raster a client sends the app: the 80 mm page, white at the sides of
// a page of the head's width.
fs::path AppRaster(const fs::path& path, const Raster& raster) {
  std::vector<unsigned> heights;
  for (const auto& rows : raster.pages) heights.push_back(static_cast<unsigned>(rows.size()));
  const size_t left = raster.width > 0 ? 0 : kPwgLeft;
  return WritePwgLines(
      path, "om_80mm-roll_80x3000mm", raster.bits == 1 ? "black_1" : "sgray_8", 203, heights,
      [&](size_t page, unsigned y, std::string& line) {
        line.replace(left, raster.pages[page][y].size(), raster.pages[page][y]);
      },
      raster.width);
}

struct AppChoices {
  const char* copies = "1";
  const char* darkness = "0";
  const char* cut = "job";
  const char* drawer = "none";
  const char* pin = "pin-2";
  const char* codePage = "as-sent";
  const char* bands = "long";
  const char* blank = "trim";
};

TEST_F(PrinterApp, BothFrontEndsSendTheSameBytes) {
  const std::string text = "Flat white        2   7.00\nTOTAL                14.00\n";
  // A POS library's stream resets the printer (ESC @) itself, mid-job: the code table must hold.
  const std::string utf8 =
      "Caf\xc3\xa9 cr\xc3\xa8me  3,50 \xe2\x82\xac\n\x1b@TOTAL  3,50 \xe2\x82\xac\n";
  const Raster onePage = {.pages = {Page(300, 3)}};
  const Raster twoPages = {.pages = {Page(60, 5), Page(80, 7)}};
  const Raster rollWideGrey = {.width = kRollDots, .pages = {RollPage(200, 3, 8)}};
  const Raster rollWideDots = {.width = kRollDots, .bits = 1, .pages = {RollPage(200, 5, 1)}};
  const struct {
    const char* name;
    const char* filter;
    std::string filterOptions, filterCopies, bytes;
    Raster raster;  // raster jobs
    AppChoices app;
  } cases[] = {
      {"text at the defaults", "texttovorn", "", "1", text, {}, {}},
      {"darkest, no cut", "texttovorn", "cupsDarkness=High Cut=noCutMedia", "1", text, {},
       {.darkness = "100", .cut = "none"}},
      {"UTF-8 in PC858, the drawer after on pin 5, two copies", "texttovorn",
       "CodePage=PC858 CashDrawer=CashDrawerAfter DrawerPin=DrawerPin5", "2", utf8, {},
       {.copies = "2", .drawer = "after", .pin = "pin-5", .codePage = "pc858"}},
      {"8-bit raster at the defaults", "rastertovorn", "", "1", "", onePage, {}},
      {"two pages: the page cut, short bands, blank paper kept, the drawer before",
       "rastertovorn",
       "Cut=PageCutMedia Bands=ShortBands PageLength=KeepPageLength CashDrawer=CashDrawerBefore",
       "1", "", twoPages,
       {.cut = "page", .drawer = "before", .bands = "short", .blank = "keep"}},
      {"8-bit raster as wide as the roll", "rastertovorn", "", "1", "", rollWideGrey, {}},
      {"1-bit raster as wide as the roll", "rastertovorn", "", "1", "", rollWideDots, {}},
  };
  for (const auto& c : cases) {
    const bool raster = !c.raster.pages.empty();
    const FilterResult filtered =
        RunFilterOn(raster ? FilterRaster(c.raster) : c.bytes, {.program = c.filter,
                                                               .options = c.filterOptions,
                                                               .copies = c.filterCopies,
                                                               .environment = {"PPD=" BUILT_PPD}});
    ASSERT_EQ(filtered.exitStatus, 0) << c.name << "\n" << filtered.messages;
    fs::path file = dir_ / "parity.txt";
    if (raster)
      AppRaster(file = dir_ / "parity.pwg", c.raster);
    else
      std::ofstream(file, std::ios::binary) << c.bytes;
    const AppChoices& a = c.app;
    const int id = PrintJob(file, raster ? "image/pwg-raster" : "text/plain",
                            std::string("-d copies=") + a.copies + " -d darkness=" + a.darkness +
                                " -d cut=" + a.cut + " -d drawer=" + a.drawer + " -d pin=" + a.pin +
                                " -d codepage=" + a.codePage + " -d bands=" + a.bands +
                                " -d blank=" + a.blank,
                            SOURCE_DIR "/tests/printer_app/print-parity.test");
    ASSERT_GT(id, 0) << c.name;
    EXPECT_EQ(FinalState(id), "completed") << c.name;
    EXPECT_EQ(ToHex(NextJobBytes()), ToHex(filtered.printer)) << c.name;
  }
}

}  // namespace

namespace {

// Each copy of a raster job ends with the cut: PAPPL hands the pages over once, the app repeats
// them. (A CUPS everywhere queue makes the copies itself, as pages, and says nothing of them.)
TEST_F(PrinterApp, EveryCopyIsCutOff) {
  const int id = PrintJob(WritePwgRaster(dir_ / "copies.pwg"), "image/pwg-raster",
                          "-d copies=3 -d cut=job -d drawer=none", SOURCE_DIR
                          "/tests/printer_app/print-receipt.test");
  ASSERT_GT(id, 0);
  const std::string job = NextJobBytes();
  const PrintedRaster printed = DecodePrintedRaster(job);
  EXPECT_EQ(printed.cuts, 3);
  EXPECT_EQ(printed.bands, 3);
  const size_t first = job.find(kCut);
  ASSERT_NE(first, std::string::npos);
  const std::string copy = job.substr(kPrologue.size(), first + kCut.size() - kPrologue.size());
  EXPECT_EQ(job, kPrologue + copy + copy + copy);
}

}  // namespace

namespace {

// How each front end reads a PDF's page size, one table through both: the PPD queue's pdftovorn
// (its default 297 mm page) and a CUPS everywhere queue on the app (its default 3 m roll). The
// paper each prints, from the first inked row to the last, is the same within 2 mm, and the page
// is read as the case says: the box that shows, the turn, the size the job names, a layout size
// within its tolerance (the footer gap cut) and no further. One case differs, and says why.
TEST_F(PrinterApp, PageSizeIsReadAlikeByBothFrontEnds) {
  ASSERT_EQ(geteuid(), 0u) << "the private scheduler needs root";
  const EverywhereQueue queue(Uri("/ipp/print/receipt"));
  ASSERT_EQ(queue.started.status, 0) << queue.started.output;
  const double mm = 72 / 25.4;
  const auto points = [&](double a, double b, double c, double d) {
    return std::to_string(a * mm) + " " + std::to_string(b * mm) + " " + std::to_string(c * mm) +
           " " + std::to_string(d * mm);
  };
  // Ink 5 mm below the top and a 3 mm footer 5 mm above the end of an 80 mm page `length` long.
  const auto ticket = [](double length) {
    return std::vector<std::vector<Box>>{{{10, length - 8, 60, 3}, {10, 5, 60, 3}}};
  };
  const struct {
    const char* name;
    std::string pdf;
    const char *ppdOptions, *appOptions;
    double inkedMm;      // from the first inked row to the last
    double appMm = -1;  // where the app prints otherwise
  } cases[] = {
      // 3 m of media, the top 200 mm of it shown: a 200 mm page; the box below the crop is not
      {"a CropBox", SimplePdf(80, 3000, {{{10, 2990, 60, 3}, {10, 2810, 60, 3}, {10, 100, 60, 3}}},
                              "/CropBox [" + points(0, 2800, 80, 3000) + "]"),
       "", "", 183},
      // a page drawn 600 x 80 and shown turned: an 80 mm wide receipt 600 mm long, 1:1
      {"a /Rotate", SimplePdf(600, 80, {{{5, 10, 3, 60}, {590, 10, 5, 60}}}, "/Rotate 90"), "",
       "", 590},
      // wider than the roll: turned onto it, 80 mm wide and 120 long
      {"a landscape page", SimplePdf(120, 80, {{{5, 10, 3, 60}, {112, 10, 3, 60}}}), "", "", 110},
      // a 600 mm receipt on the 297 mm page the job names: shrunk to it
      {"a job that names its page size", SimplePdf(80, 600, {{{10, 592, 60, 3}, {10, 300, 60, 3}}}),
       "PageSize=80x297mm", "media=om_80mm-roll_80x297mm", 295 * 297 / 600.0},
      // 2 mm past the 297 mm page: a document of its own length, its blank run kept. The app gets
      // it as raster, centred by cups-filters on the 3 m roll, where it cannot be told from the
      // 297 mm page centred there: its footer gap is cut.
      {"a page slightly longer than the queue's", SimplePdf(80, 299, ticket(299)), "", "", 289,
       3 + 10 + 3},
      // within the 1 mm tolerance: the 297 mm page, its footer gap fed as 10 mm
      {"the whole-page tolerance", SimplePdf(80, 297.9, ticket(297.9)), "", "", 3 + 10 + 3},
      // a browser's margins round a layout page: the footer 12 mm above the end still a footer
      {"a client's margins",
       SimplePdf(80, 297, {{{12, 275, 56, 10}, {12, 12, 56, 3}}}), "", "", 10 + 10 + 3},
  };
  for (const auto& c : cases) {
    const fs::path file = dir_ / "page-size.pdf";
    std::ofstream(file, std::ios::binary) << c.pdf;
    const FilterResult ppd = RunFilterOn(
        c.pdf, {.program = "pdftovorn", .options = c.ppdOptions, .environment = {"PPD=" BUILT_PPD}});
    ASSERT_EQ(ppd.exitStatus, 0) << c.name << "\n" << ppd.messages;
    const Command lp =
        queue.Print(c.appOptions[0] == '\0' ? "" : std::string("-o ") + c.appOptions, file);
    ASSERT_EQ(lp.status, 0) << lp.output;
    const InkExtent onPpd = InkExtentOf(DecodePrintedRaster(ppd.printer));
    const InkExtent onApp = InkExtentOf(DecodePrintedRaster(NextJobBytes()));
    const double dotsPerMm = 203 / 25.4;
    EXPECT_NEAR(onPpd.rows() / dotsPerMm, c.inkedMm, 2) << c.name << ": the PPD queue";
    EXPECT_NEAR(onApp.rows() / dotsPerMm, c.appMm < 0 ? c.inkedMm : c.appMm, 2)
        << c.name << ": the app";
    if (c.appMm < 0) {
      EXPECT_NEAR(onPpd.rows(), onApp.rows(), 2 * dotsPerMm) << c.name;
    }
  }
}

}  // namespace
