// The two front ends, one receipt job: each job runs through the CUPS filters (the installed PPD's
// defaults plus options) and through the printer app (the matching attributes), and the printer
// streams must be the same bytes.
#include <cups/raster.h>

#include "app_fixture.h"
#include "raster_stream.h"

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
