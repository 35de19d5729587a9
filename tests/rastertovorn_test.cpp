// rastertovorn: CUPS raster streams, written with libcups, to the printer bytes; errors, pages,
// cuts and cancellation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "filter_runner.h"
#include "printed_raster.h"
#include "raster_stream.h"
#include "real_time_bands.h"
#include "receipt_documents.h"

namespace {

constexpr long kReadSyscall = 0;
const std::string kPrologue = "\x1b@";
const std::string kGap = "\x1bJ\x18";  // 3 mm between pages
const std::string kCompleted = "INFO: Printing Completed!\n";

FilterResult PrintRaster(const std::string& stream, const std::string& options = "") {
  return RunFilterOn(stream, {.program = "rastertovorn", .options = options});
}

RasterPage OneBitPage(std::vector<std::string> rows, unsigned height = 0) {
  RasterPage page;
  page.height = height ? height : rows.size();
  page.rows = std::move(rows);
  return page;
}

const std::string kInk = Row(72, '\x5a');
const std::string kBlank = Row(72, '\0');

TEST(RasterFilter, OneBitPageBecomesBandsAndFeeds) {
  const std::vector<std::string> rows = {kBlank, kBlank, kInk, kBlank, kInk, kInk, kBlank};
  for (bool compressed : {false, true}) {
    const FilterResult run =
        PrintRaster(RasterStream({OneBitPage(rows)}, compressed), "cupsDarkness=Dark Cut=CutMedia");
    EXPECT_EQ(ToHex(run.printer),
              ToHex(kPrologue + "\x12#\x10" + Band({kInk}) + Feed(1) + Band({kInk, kInk}) + kCut))
        << compressed;
    EXPECT_EQ(run.messages, "PAGE: 1 1\n" + kCompleted);
    EXPECT_EQ(run.exitStatus, 0);
  }
}

// Inside a filter chain the raster comes on standard input.
TEST(RasterFilter, SixArgumentsReadStandardInput) {
  TempPath stream;
  stream.Write(RasterStream({OneBitPage({kInk})}));
  const FilterResult run = RunFilter({.program = "rastertovorn",
                                      .standardInput = stream.path(),
                                      .argv = {"receipt", "7", "alice", "title", "1", "CutMedia"}});
  EXPECT_EQ(ToHex(run.printer), ToHex(kPrologue + Band({kInk}) + kCut));
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(RasterFilter, WrongArgumentsAndMissingFile) {
  for (int count : {1, 5, 8}) {
    std::vector<std::string> argv = {"q", "1", "u", "t", "1", "", "/tmp", "x"};
    argv.resize(count);
    const FilterResult run = RunFilter({.program = "rastertovorn", .argv = argv});
    EXPECT_EQ(run.messages, "ERROR: Unknow Command in driver rastertovorn!\n") << count;
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.printer, "");
  }
  const FilterResult run = RunFilter({.program = "rastertovorn", .jobFile = "/nonexistent/r\n"});
  EXPECT_EQ(run.messages, "ERROR: Unable to open file /nonexistent/r?!\n");
  EXPECT_EQ(run.exitStatus, 1);
}

TEST(RasterFilter, NoValidPageIsAnErrorWithoutAPrinterByte) {
  for (const std::string& stream :
       {std::string(), std::string("RaS2"), std::string(2000, 'x'), RasterStream({}),
        RasterStream({OneBitPage({})}).substr(0, 100)}) {
    const FilterResult run = PrintRaster(stream, "CutMedia");
    EXPECT_EQ(run.printer, "") << stream.size();
    EXPECT_EQ(run.messages, "ERROR: No raster page in the job!\n") << stream.size();
    EXPECT_EQ(run.exitStatus, 1);
  }
}

TEST(RasterFilter, UnsupportedFormatIsNamedAndNothingPrintsFromThatPageOn) {
  RasterPage rgb;
  rgb.bits = 24;
  rgb.colors = 3;
  rgb.space = CUPS_CSPACE_RGB;
  rgb.rows = {Row(576 * 3, '\0')};
  RasterPage banded = OneBitPage({kInk});
  banded.order = CUPS_ORDER_BANDED;
  RasterPage deep;
  deep.bits = 16;
  deep.space = CUPS_CSPACE_W;
  deep.rows = {Row(576 * 2, '\0')};
  RasterPage oneBitWhite = OneBitPage({kInk});
  oneBitWhite.space = CUPS_CSPACE_W;
  const struct {
    RasterPage page;
    std::string named;
  } cases[] = {
      {rgb, "24 bits per pixel, color space RGB, color order chunked, 576 dots wide"},
      {banded, "1 bits per pixel, color space K, color order banded, 576 dots wide"},
      {deep, "16 bits per pixel, color space W, color order chunked, 576 dots wide"},
      {oneBitWhite, "1 bits per pixel, color space W, color order chunked, 576 dots wide"},
  };
  for (const auto& c : cases) {
    const FilterResult first = PrintRaster(RasterStream({c.page}), "CutMedia");
    EXPECT_EQ(first.printer, "");
    EXPECT_EQ(first.messages, "ERROR: Unsupported raster page 1: " + c.named + "!\n");
    EXPECT_EQ(first.exitStatus, 1);
    // As a second page: the first is printed and cut off, the second not touched.
    const FilterResult second = PrintRaster(RasterStream({OneBitPage({kInk}), c.page}), "CutMedia");
    EXPECT_EQ(ToHex(second.printer), ToHex(kPrologue + Band({kInk}) + kCut)) << c.named;
    EXPECT_EQ(second.messages, "PAGE: 1 1\nERROR: Unsupported raster page 2: " + c.named + "!\n");
    EXPECT_EQ(second.exitStatus, 1);
  }
}

// A width whose product with the bits per pixel overflows 32 bits must not pass for the short
// line that the wrapped product describes.
TEST(RasterFilter, OverflowingWidthIsUnsupported) {
  RasterPage page;
  page.bits = 8;
  page.space = CUPS_CSPACE_W;
  page.width = 8;
  page.rows = {Row(8, '\0')};
  std::string stream = RasterStream({page});
  const unsigned width = 0x20000001;  // x 8 bits = 2^32 + 8: "1 byte a line" when it wraps
  const unsigned bytesPerLine = 1;
  stream.replace(4 + offsetof(cups_page_header2_t, cupsWidth), 4,
                 reinterpret_cast<const char*>(&width), 4);
  stream.replace(4 + offsetof(cups_page_header2_t, cupsBytesPerLine), 4,
                 reinterpret_cast<const char*>(&bytesPerLine), 4);
  const FilterResult run = PrintRaster(stream, "CutMedia");
  EXPECT_EQ(run.printer, "");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.messages.rfind("ERROR: ", 0), 0u) << run.messages;
}

// Cut off inside a page: what was read prints, its band whole, the cut follows, then the error.
TEST(RasterFilter, StreamCutOffInsideAPagePrintsWhatWasRead) {
  const FilterResult run =
      PrintRaster(RasterStream({OneBitPage({kInk, kInk, kBlank, kInk}, 500)}), "Cut=CutMedia");
  EXPECT_EQ(ToHex(run.printer),
            ToHex(kPrologue + Band({kInk, kInk}) + Feed(1) + Band({kInk}) + kCut));
  EXPECT_EQ(run.messages, "PAGE: 1 1\nERROR: The raster data ends inside page 1!\n");
  EXPECT_EQ(run.exitStatus, 1);
}

TEST(RasterFilter, PagesFollowWithAGapOrTheirOwnCut) {
  const std::string stream = RasterStream({OneBitPage({kInk, kBlank}), OneBitPage({kBlank, kInk})});
  const struct {
    const char* options;
    std::string printer;
  } cases[] = {
      {"", kPrologue + Band({kInk}) + kGap + Band({kInk})},
      {"Cut=CutMedia", kPrologue + Band({kInk}) + kGap + Band({kInk}) + kCut},
      {"Cut=PageCutMedia", kPrologue + Band({kInk}) + kCut + Band({kInk}) + kCut},
      {"Cut=PageCutMedia noCutMedia", kPrologue + Band({kInk}) + kGap + Band({kInk})},
      {"Cut=CutMedia PageLength=KeepPageLength",
       kPrologue + Band({kInk}) + Feed(1) + kGap + Feed(1) + Band({kInk}) + kCut},
  };
  for (const auto& c : cases) {
    const FilterResult run = PrintRaster(stream, c.options);
    EXPECT_EQ(ToHex(run.printer), ToHex(c.printer)) << c.options;
    EXPECT_EQ(run.messages, "PAGE: 1 1\nPAGE: 2 1\n" + kCompleted) << c.options;
  }
}

TEST(RasterFilter, ShortBandsOnRequest) {
  const std::vector<std::string> rows(30, kInk);
  EXPECT_EQ(PrintRaster(RasterStream({OneBitPage(rows)}), "Bands=ShortBands").printer,
            kPrologue + Band(std::vector<std::string>(24, kInk)) +
                Band(std::vector<std::string>(6, kInk)));
  EXPECT_EQ(PrintRaster(RasterStream({OneBitPage(rows)}), "Bands=LongBands").printer,
            kPrologue + Band(rows));
}

TEST(RasterFilter, PageWidthPicksTheHeadAndRowsAreCentred) {
  RasterPage narrow = OneBitPage({Row(58, '\xff')});  // 463 dots, the 58 mm roll's full width
  narrow.width = 463;
  narrow.widthPoints = 164.41f;
  RasterPage custom = narrow;
  custom.widthPoints = 163.98f;  // 57.85 mm, as CUPS sends a custom 58 mm width
  for (const RasterPage& page : {narrow, custom}) {
    const PrintedRaster printed = DecodePrintedRaster(PrintRaster(RasterStream({page})).printer);
    ASSERT_EQ(printed.rows.size(), 1u);
    EXPECT_EQ(ToHex(printed.rows[0]), ToHex(Row(48, '\xff')));  // 384 of the 463 dots
  }
}

// A queue's PPD names its model, whose head prints every page: wider rows fitted to it, narrower
// ones centred on it. Without one (a queue from before the models), the page width picks it.
TEST(RasterFilter, TheQueuesModelSetsTheHead) {
  const std::string ppds = PPD_DIR;
  std::string old = ReadFile(ppds + "/vorn-58mm.ppd");
  old.erase(old.find("*VornModel:"), old.find('\n', old.find("*VornModel:")) + 1 -
                                         old.find("*VornModel:"));
  TempPath before;
  before.Write(old);
  RasterPage narrow = OneBitPage({Row(58, '\xff')});  // the 58 mm roll's full width
  narrow.width = 463;
  narrow.widthPoints = 164.41f;
  RasterPage coarse = OneBitPage({Row(64, '\xff')});  // 72 mm at 180 dpi
  coarse.width = 512;
  const struct {
    std::string ppd;
    RasterPage page;
    int headBytes, firstDot, lastDot;
  } cases[] = {
      {ppds + "/vorn.ppd", narrow, 72, 56, 518},
      {ppds + "/vorn-58mm.ppd", narrow, 48, 0, 383},
      {ppds + "/vorn-58mm.ppd", OneBitPage({Row(72, '\xff')}), 48, 0, 383},  // fitted
      {ppds + "/vorn-80mm-180dpi.ppd", coarse, 64, 0, 511},
      {ppds + "/vorn-80mm-180dpi.ppd", narrow, 64, 24, 486},
      {before.path(), narrow, 48, 0, 383},
      {before.path(), OneBitPage({Row(72, '\xff')}), 72, 0, 575},
  };
  for (const auto& c : cases) {
    const FilterResult run = RunFilterOn(
        RasterStream({c.page}), {.program = "rastertovorn", .environment = {"PPD=" + c.ppd}});
    const PrintedRaster printed = DecodePrintedRaster(run.printer);
    EXPECT_EQ(printed.widthBytes, c.headBytes) << c.ppd;
    const InkExtent ink = InkExtentOf(printed);
    EXPECT_EQ(ink.firstDot, c.firstDot) << c.ppd;
    EXPECT_EQ(ink.lastDot, c.lastDot) << c.ppd;
  }
}

// Started by hand with descriptor 3 closed, the job file must not become the back channel, where
// the paper query would read it away.
TEST(RasterFilter, ClosedBackChannelNeverConsumesTheJobFile) {
  TempPath stream;
  stream.Write(RasterStream({OneBitPage({kInk, kInk, kInk})}));
  const FilterResult run = RunFilter({.program = "rastertovorn",
                                      .options = "CutMedia",
                                      .jobFile = stream.path(),
                                      .backChannel = BackChannel::Closed});
  EXPECT_EQ(ToHex(run.printer), ToHex(kPrologue + Band({kInk, kInk, kInk}) + kCut));
  EXPECT_EQ(run.exitStatus, 0) << run.messages;
}

// A custom size keeps the 80 mm roll's margins: a 58 mm page's 400 printable dots, wider than the
// 384-dot head, are fitted to it, rows and columns alike, both edges kept.
TEST(RasterFilter, PageWiderThanItsHeadIsFittedToIt) {
  std::string edges = Row(50, '\0');
  edges[0] = '\x80';
  edges[49] = '\x01';
  RasterPage bits = OneBitPage(std::vector<std::string>(100, edges));
  bits.width = 400;
  bits.widthPoints = 163.98f;
  RasterPage grey = bits;
  grey.bits = 8;
  grey.space = CUPS_CSPACE_W;
  grey.space = CUPS_CSPACE_W;
  std::string greyEdges = Row(400, '\xff');
  greyEdges[0] = greyEdges[399] = '\0';
  grey.rows.assign(100, greyEdges);
  for (const RasterPage& page : {bits, grey}) {
    const PrintedRaster printed = DecodePrintedRaster(PrintRaster(RasterStream({page})).printer);
    ASSERT_EQ(printed.rows.size(), 96u) << page.bits;
    for (const std::string& row : printed.rows) {
      ASSERT_EQ(row.size(), 48u);
      EXPECT_NE(row[0] & 0x80, 0) << page.bits;
      EXPECT_NE(row[47] & 0x01, 0) << page.bits;
      EXPECT_EQ(row.substr(1, 46), Row(46, '\0')) << page.bits;
    }
  }
}

// PDF and PostScript go to cups-filters' renderer, run as a child: without it, nothing prints.
TEST(PdfFilter, MissingRendererIsAnErrorWithoutAPrinterByte) {
  TempPath empty;
  empty.Write("");
  const FilterResult run = RunFilterOn("%PDF-1.4\n", {.program = "pdftovorn",
                                                     .options = "Cut=CutMedia",
                                                     .environment = {"CUPS_SERVERBIN=" +
                                                                     empty.path()}});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.printer, "");
  EXPECT_NE(run.messages.find("ERROR: Unable to run " + empty.path() + "/filter/gstoraster"),
            std::string::npos)
      << run.messages;
}

// Grey pages: pure black and pure white map exactly, for each grey colour space.
TEST(RasterFilter, GreyPagesPrintBlackAndWhiteExactly) {
  const struct {
    cups_cspace_t space;
    char black, white;
  } spaces[] = {{CUPS_CSPACE_W, '\x00', '\xff'},
                {CUPS_CSPACE_SW, '\x00', '\xff'},
                {CUPS_CSPACE_K, '\xff', '\x00'}};
  for (const auto& s : spaces) {
    RasterPage page;
    page.bits = 8;
    page.space = s.space;
    std::string half = Row(288, s.black) + Row(288, s.white);
    page.rows = {Row(576, s.white), half, Row(576, s.black), Row(576, s.white)};
    page.height = 4;
    const FilterResult run = PrintRaster(RasterStream({page}));
    EXPECT_EQ(ToHex(run.printer),
              ToHex(kPrologue + Band({Row(36, '\xff') + Row(36, '\0'), Row(72, '\xff')})))
        << s.space;
  }
}

// The filter reads `stream` from a FIFO: the first `sent` bytes, then, once it has printed
// `printed` bytes and waits for more, SIGTERM, then the rest of the stream or, with `rest` false,
// its end.
FilterResult CancelWhileReading(const std::string& stream, size_t sent, size_t printed, bool rest,
                                const std::string& options = "CutMedia") {
  TempPath job;
  job.MakeFifo();
  RunningFilter filter({.program = "rastertovorn", .options = options, .jobFile = job.path()});
  const int writer = open(job.path().c_str(), O_WRONLY);
  EXPECT_GE(writer, 0);
  EXPECT_EQ(write(writer, stream.data(), sent), (ssize_t)sent);
  EXPECT_TRUE(filter.AwaitPrinterBytes(printed));
  EXPECT_TRUE(AwaitPipeEmpty(writer));
  EXPECT_TRUE(filter.AwaitSyscall({kReadSyscall}, job.path()));
  kill(filter.pid(), SIGTERM);
  if (rest) write(writer, stream.data() + sent, stream.size() - sent);
  close(writer);
  return filter.Finish();
}

// SIGTERM between rows: the band under way goes out whole, then the cut and the message.
TEST(RasterFilter, CancelCompletesTheBandUnderWay) {
  std::vector<std::string> rows;
  for (int i = 0; i < 600; i++) rows.push_back(Row(72, static_cast<char>(i % 250 + 1)));
  const std::string stream = RasterStream({OneBitPage(rows)});
  const size_t headerSize = stream.size() - 600 * 72;
  // One whole band and ten rows, and the band on the printer stream.
  const FilterResult run =
      CancelWhileReading(stream, headerSize + 265 * 72, 2 + 8 + 255 * 72, true);
  // The row being read when the signal came completes; the rows after it are never read.
  const std::vector<std::string> first(rows.begin(), rows.begin() + 255);
  const std::vector<std::string> rest(rows.begin() + 255, rows.begin() + 266);
  EXPECT_EQ(ToHex(run.printer), ToHex(kPrologue + Band(first) + Band(rest) + kCut));
  EXPECT_EQ(run.messages, "PAGE: 1 1\nINFO: Printing Canceled!\n");
  EXPECT_EQ(run.exitStatus, 0);
}

// A cancel reaches the renderer before this filter too: the stream that then stops short inside a
// page is the cancel's, not an error.
TEST(RasterFilter, StreamEndingAfterACancelIsTheCancel) {
  std::vector<std::string> rows(100, Row(72, '\x0f'));
  const std::string stream = RasterStream({OneBitPage(rows)});
  const FilterResult run = CancelWhileReading(stream, stream.size() - 90 * 72, 2, false);
  EXPECT_EQ(ToHex(run.printer),
            ToHex(kPrologue + Band(std::vector<std::string>(10, Row(72, '\x0f'))) + kCut));
  EXPECT_EQ(run.messages, "PAGE: 1 1\nINFO: Printing Canceled!\n");
  EXPECT_EQ(run.exitStatus, 0);
}

// A cancel while the last row of the first of two pages is read: that page ends whole, the second
// never starts, the cut follows, and the drawer stays shut.
TEST(RasterFilter, CancelInTheLastRowOfTheFirstPage) {
  const std::vector<std::string> rows(10, Row(72, '\x3c'));
  const std::string stream = RasterStream({OneBitPage(rows), OneBitPage(rows)});
  const size_t pageSize = (stream.size() - 4) / 2;  // the sync word, then two headers and rows
  const FilterResult run = CancelWhileReading(stream, 4 + pageSize - 36, 2, true,
                                              "CutMedia CashDrawer=CashDrawerAfter");
  EXPECT_EQ(ToHex(run.printer), ToHex(kPrologue + Band(rows) + kCut));
  EXPECT_EQ(run.messages, "PAGE: 1 1\nINFO: Printing Canceled!\n");
}

// A raster job that fails (its stream cut off inside a page) does not open the drawer after it.
TEST(RasterFilter, FailedJobKeepsTheDrawerShut) {
  const std::string stream = RasterStream({OneBitPage({kInk, kInk}, 5)});
  const FilterResult run = PrintRaster(stream, "CutMedia CashDrawer=CashDrawerAfter");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(ToHex(run.printer), ToHex(kPrologue + Band({kInk, kInk}) + kCut));
}

// cups-filters makes the copies, as pages: none is repeated here, and each page is cut off from
// the next, with no gap, when the job is cut; without the cut they follow with the gap.
TEST(RasterFilter, CopiesMadeByTheChainAreEachCutOff) {
  TempPath stream;
  stream.Write(RasterStream({OneBitPage({kInk}), OneBitPage({kInk})}));
  const FilterResult cut = RunFilter(
      {.program = "rastertovorn", .options = "CutMedia", .jobFile = stream.path(), .copies = "2"});
  EXPECT_EQ(ToHex(cut.printer), ToHex(kPrologue + Band({kInk}) + kCut + Band({kInk}) + kCut));
  const FilterResult uncut =
      RunFilter({.program = "rastertovorn", .jobFile = stream.path(), .copies = "2"});
  EXPECT_EQ(ToHex(uncut.printer), ToHex(kPrologue + Band({kInk}) + kGap + Band({kInk})));
}

// A raster page whose dots spell real-time commands, within a row and across a row's end, prints
// without them: 1-bit rows as they are, and 8-bit grey rows through the dither's pure black.
TEST(RasterFilter, NoBandSpellsARealTimeCommand) {
  const std::vector<std::string> rows = RowsSpellingRealTimeCommands();
  RasterPage grey;
  grey.bits = 8;
  grey.space = CUPS_CSPACE_W;
  grey.height = rows.size();
  for (const std::string& row : rows) {
    std::string levels(576, '\0');
    for (size_t x = 0; x < levels.size(); x++)
      if (!(row[x / 8] & (0x80 >> (x % 8)))) levels[x] = '\xff';
    grey.rows.push_back(levels);
  }
  for (const RasterPage& page : {OneBitPage(rows), grey}) {
    const FilterResult run = PrintRaster(RasterStream({page}), "Cut=CutMedia");
    ASSERT_EQ(run.exitStatus, 0) << run.messages;
    const PrintedRaster printed = DecodePrintedRaster(run.printer);
    EXPECT_EQ(printed.rows.size(), rows.size()) << page.bits;
    EXPECT_EQ(RealTimeFault(printed, rows), "") << page.bits;
  }
}

// A page wider than the head is shrunk to it both ways: one-row lines stay one row each and land
// on the rows of the ratio, 384 of 800.
TEST(RasterFilter, ThinLinesOnAShrunkPageLandOnTheirRows) {
  const int lines[] = {0, 100, 250, 499};
  RasterPage page = OneBitPage(std::vector<std::string>(500, Row(100, '\0')));
  page.width = 800;
  page.widthPoints = 163.98f;  // the 58 mm roll: its 384-dot head
  for (int line : lines) page.rows[line] = Row(100, '\xff');
  const FilterResult run = PrintRaster(RasterStream({page}), "Cut=CutMedia");
  ASSERT_EQ(run.exitStatus, 0) << run.messages;
  const PrintedRaster printed = DecodePrintedRaster(run.printer);
  std::vector<int> inked;
  for (int y = 0; y < static_cast<int>(printed.rows.size()); y++)
    if (!printed.rows[y].empty()) inked.push_back(y);
  ASSERT_EQ(inked.size(), std::size(lines)) << printed.rows.size();
  for (size_t i = 0; i < inked.size(); i++) {
    EXPECT_NEAR(inked[i], lines[i] * 384.0 / 800, 1.0) << lines[i];
    EXPECT_EQ(printed.rows[inked[i]], Row(48, '\xff')) << lines[i];
  }
}

}  // namespace
