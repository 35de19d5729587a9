// The page-length rule of both front ends, in process: which sizes are layouts, and what the
// encoder prints of a laid-out page's footer gap and frame, against a receipt of its own length.
#include "page_length.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_sink.h"
#include "page_rows.h"
#include "printed_raster.h"
#include "units.h"

namespace {

TEST(PageLength, LayoutSizesAreTheOffersAndTheSheets) {
  const struct {
    double widthMm, lengthMm;
    bool layout;
  } cases[] = {
      {80, 297, true},       {80, 3000, true},   {58, 297, true},        {58, 3000, true},
      {210, 297, true},      {297, 210, true},   {215.9, 279.4, true},   {80.09, 299.99, false},
      {80.09, 2999.9, true}, {80, 297.9, true},  {80, 298.2, false},     {80, 600, false},
      {80, 60, false},       {80, 1500, false},  {72, 297, false},       {58, 2998.8, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsLayoutSize(c.widthMm, c.lengthMm), c.layout) << c.widthMm << " x " << c.lengthMm;
  EXPECT_TRUE(IsLayoutPagePoints(227, 8504));  // CUPS's whole points of 80 x 3000 mm
  EXPECT_EQ(PagePoints(226.77, 227), 226.77);
  EXPECT_EQ(PagePoints(0, 227), 227);
}

// A page of 576-dot rows, 203 dpi, through the page rows by the rule; rows "" are blank.
PrintedRaster Print(const std::vector<std::string>& rows, double widthMm, double lengthMm,
                    bool ownLength = false, bool keepLength = false) {
  Captured out;
  static RasterEncoder encoder;
  StartRasterJob(encoder, CaptureTo(out), false, keepLength);
  static PageRows pageRows;
  StartPageRows(pageRows, encoder, kPrinterModels[1], 576, PointsFromMm(widthMm), true, false);
  ApplyPageLength(pageRows, static_cast<long>(rows.size()), 203, PointsFromMm(widthMm),
                  PointsFromMm(lengthMm), ownLength);
  const std::string blank(72, '\0');
  for (const std::string& row : rows)
    AddPageRow(pageRows, reinterpret_cast<const uint8_t*>((row.empty() ? blank : row).data()));
  FinishPageRows(pageRows);
  return DecodePrintedRaster(out.bytes);
}

long Mm(double mm) { return DotsFromMm(mm, 203); }

// `lengthMm` of rows: ink over [from, to) mm spans drawn with `ink`, the rest `rest`.
std::vector<std::string> Page(double lengthMm, const std::vector<std::pair<double, double>>& spans,
                              const std::string& rest = "") {
  std::vector<std::string> rows(static_cast<size_t>(Mm(lengthMm)), rest);
  for (size_t span = 0; span < spans.size(); span++)
    for (long y = Mm(spans[span].first); y < Mm(spans[span].second); y++)
      rows[static_cast<size_t>(y)] = std::string(72, static_cast<char>(0x11 * (span + 1) + y % 2));
  return rows;
}

TEST(PageLength, LayoutsLoseTheirFooterGapAndFrameReceiptsKeepEverything) {
  const std::string frame = std::string(1, '\x80') + std::string(70, '\0') + "\x01";
  std::vector<std::string> framed = Page(3000, {{10, 60}, {2994, 2995}}, frame);
  framed[static_cast<size_t>(Mm(5))] = std::string(72, '\xff');  // the frame's top line
  const std::vector<std::string> ticket = Page(297, {{5, 40}, {290, 293}});
  const std::vector<std::string> receipt = Page(600, {{5, 8}, {560, 595}});
  const std::vector<std::string> longTicket = Page(3000, {{5, 40}, {2992, 2995}});
  // cups-filters places a smaller page in the middle of the queue's: 1351.5 mm above the 297 mm
  // page; a 600 mm receipt starts 1200 mm down, its QR code in the 297 mm page's footer zone.
  const std::vector<std::string> centred = Page(3000, {{1356.5, 1391.5}, {1641.5, 1644.5}});
  const std::vector<std::string> centredReceipt = Page(3000, {{1205, 1208}, {1620, 1660}});
  const struct {
    const char* name;
    const std::vector<std::string>& rows;
    double widthMm, lengthMm;
    bool ownLength, keep;
    double printedMm;
  } cases[] = {
      {"a browser's 297 mm page: header, 10 mm, footer", ticket, 80, 297, false, false, 35 + 10 + 3},
      {"the same on A4 rows", ticket, 210, 297, false, false, 35 + 10 + 3},
      {"the whole roll's page", longTicket, 80, 3000, false, false, 35 + 10 + 3},
      {"the same as the document's own length: 1:1", longTicket, 80, 3000, true, false, 2990},
      {"blank paper kept", ticket, 80, 297, false, true, 297},
      {"a receipt of its own length: 1:1", receipt, 80, 600, false, false, 590},
      {"the 297 mm page centred on 3 m", centred, 80, 3000, false, false, 35 + 10 + 3},
      {"the same, blank paper kept", centred, 80, 3000, false, true, 3000},
      {"a 600 mm receipt centred on 3 m: 1:1", centredReceipt, 80, 3000, false, false, 455},
      // side lines 5 mm, the top line, 5 mm, the content, 10 mm of side lines, footer, 5 mm
      {"CUPS's test page on 3 m: its frame's side lines as 10 mm", framed, 80, 3000, false, false,
       5 + 5 + 50 + 10 + 1 + 5},
      {"the same frame on a page of no layout size: whole", framed, 80, 2900, false, false, 3000},
  };
  for (const auto& c : cases) {
    const PrintedRaster printed = Print(c.rows, c.widthMm, c.lengthMm, c.ownLength, c.keep);
    EXPECT_EQ(printed.error, "") << c.name;
    EXPECT_NEAR(static_cast<double>(printed.rows.size()), static_cast<double>(Mm(c.printedMm)), 2)
        << c.name;
  }
}

// On a laid-out page, unchanged rows that are not a frame print whole: lines for less than 40 mm
// (a bar code's bars, a table's rules), an area of ink however long (a black box).
TEST(PageLength, UnchangedRowsThatAreNoFramePrintWhole) {
  const std::string lines = std::string(9, '\x0f') + std::string(63, '\0');  // an eighth inked
  const struct {
    const char* name;
    std::string row;
    double toMm;
  } cases[] = {{"lines for 35 mm", lines, 55}, {"a black area for 250 mm", std::string(72, '\xff'), 270}};
  for (const auto& c : cases) {
    std::vector<std::string> rows = Page(297, {{5, 6}});
    for (long y = Mm(20); y < Mm(c.toMm); y++) rows[static_cast<size_t>(y)] = c.row;
    const PrintedRaster printed = Print(rows, 80, 297);
    ASSERT_EQ(printed.rows.size(), static_cast<size_t>(Mm(c.toMm) - Mm(5))) << c.name;
    for (long y = Mm(20); y < Mm(c.toMm); y++)
      ASSERT_EQ(printed.rows[static_cast<size_t>(y - Mm(5))], c.row) << c.name << " " << y;
  }
}

}  // namespace
