// The page geometry that both front ends print with: a page up to the roll's width 1:1 with the
// roll's margins cut off, a wider one fitted whole onto the head.
#include "page_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "captured_sink.h"
#include "fixtures.h"

namespace {

// One 1-bit row `width` dots wide of a page `points` wide, black at `dot` alone, through the page
// rows.
std::string OneDotPage(const PrinterModel& model, int width, double points, int dot) {
  std::string row((width + 7) / 8, '\0');
  row[dot / 8] = static_cast<char>(0x80 >> (dot % 8));
  Captured out;
  static RasterEncoder encoder;
  StartRasterJob(encoder, CaptureTo(out), false, false);
  static PageRows rows;
  StartPageRows(rows, encoder, model, width, points, true, false);
  AddPageRow(rows, reinterpret_cast<const uint8_t*>(row.data()));
  FinishPageRows(rows);
  return out.bytes;
}

// The head row of `headDots` with its dot `at` black.
std::string HeadRowWith(int headDots, int at) {
  std::string row(headDots / 8, '\0');
  row[at / 8] = static_cast<char>(0x80 >> (at % 8));
  return row;
}

TEST(PageRows, RollWidePagesPrintOneToOneAndWiderOnesAreFitted) {
  const PrinterModel& wide = kPrinterModels[1];    // 80 mm, 576 dots at 203 dpi
  const PrinterModel& narrow = kPrinterModels[0];  // 58 mm, 384 dots
  const struct {
    const char* name;
    const PrinterModel& model;
    int width;
    double points;  // the page's width; 0: the raster's own
    int dot;
    std::string bytes;
  } cases[] = {
      {"the head's width", wide, 576, 0, 0, Band({HeadRowWith(576, 0)})},
      {"the roll's width: the head's first dot after the 4 mm margin", wide, 640, 226.77, 32,
       Band({HeadRowWith(576, 0)})},
      {"the roll's width: the margin's last dot is cut off", wide, 640, 226.77, 31, ""},
      {"the roll's width: the right margin cut off too", wide, 640, 226.77, 608, ""},
      {"PAPPL's 639 dots of the 80 mm roll", wide, 639, 226.77, 31, Band({HeadRowWith(576, 0)})},
      {"a millimetre over the roll still 1:1", wide, 646, 0, 35, Band({HeadRowWith(576, 0)})},
      {"wider than the roll: fitted whole, its last dot the head's last", wide, 700, 0, 699,
       Band({HeadRowWith(576, 575)})},
      {"the printable area of a client's own narrower margins: fitted", narrow, 400, 163.98, 399,
       Band({HeadRowWith(384, 383)})},
      {"the roll at 300 dpi: fitted", wide, 945, 226.77, 944, Band({HeadRowWith(576, 575)})},
      {"the 58 mm roll's width on its head", narrow, 464, 0, 40, Band({HeadRowWith(384, 0)})},
      {"narrower than the head: centred", wide, 288, 0, 0, Band({HeadRowWith(576, 144)})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(OneDotPage(c.model, c.width, c.points, c.dot)), ToHex(c.bytes)) << c.name;
}

}  // namespace
