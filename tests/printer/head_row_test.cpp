// The grey dither's properties, row after row as the front ends give it: each grey's share of dots,
// black and white pure, white rows blank, two-level regions thresholded, the same dots for the same
// rows, every head width.
#include "head_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_sink.h"
#include "page_rows.h"

namespace {

using Rows = std::vector<std::string>;

// The rows (ink levels: 0 white) dithered onto a head of `headDots`, one string of bytes a row.
Rows Dither(const Rows& rows, int headDots, bool zeroIsBlack = false) {
  GreyDither dither;
  StartGreyDither(dither);
  Rows heads;
  std::string head(kMaxHeadBytes + 1, '\x5a');  // a guard byte past the widest head
  auto keep = [&] {
    EXPECT_EQ(head[kMaxHeadBytes], '\x5a');
    if (headDots < kWideHeadDots) {
      EXPECT_EQ(head[headDots / 8], '\x5a') << headDots;
    }
    heads.push_back(head.substr(0, headDots / 8));
  };
  for (const std::string& row : rows)
    if (GreyRowToHead(dither, reinterpret_cast<const uint8_t*>(row.data()), static_cast<int>(row.size()),
                      zeroIsBlack, headDots, reinterpret_cast<uint8_t*>(head.data())))
      keep();
  while (FinishGreyDither(dither, headDots, reinterpret_cast<uint8_t*>(head.data()))) keep();
  EXPECT_EQ(heads.size(), rows.size());
  return heads;
}

bool Dot(const std::string& head, int x) { return head[x / 8] & (0x80 >> (x % 8)); }

long DotsIn(const Rows& heads) {
  long dots = 0;
  for (const std::string& head : heads)
    for (unsigned char c : head) dots += __builtin_popcount(c);
  return dots;
}

Rows Flat(uint8_t level, int width, int height) { return Rows(height, std::string(width, static_cast<char>(level))); }

// Every grey prints its share of the dots, within half a percent of the head, in both colour
// spaces; black and white all or nothing.
TEST(GreyDither, FlatGreyPrintsItsShareOfDots) {
  const int rows = 64, all = kWideHeadDots * rows;
  for (int level = 0; level < 256; level++) {
    const long ink = DotsIn(Dither(Flat(static_cast<uint8_t>(level), kWideHeadDots, rows), kWideHeadDots));
    EXPECT_NEAR(ink, all * level / 255.0, all * 0.005) << level;
    const long inverted =
        DotsIn(Dither(Flat(static_cast<uint8_t>(255 - level), kWideHeadDots, rows), kWideHeadDots, true));
    EXPECT_EQ(inverted, ink) << level;
  }
  EXPECT_EQ(DotsIn(Dither(Flat(0, kWideHeadDots, rows), kWideHeadDots)), 0);
  EXPECT_EQ(DotsIn(Dither(Flat(255, kWideHeadDots, rows), kWideHeadDots)), all);
}

// A picture of grey blocks beside black and white ones: every black dot prints, no white one does,
// and the white rows after the grey print nothing at all.
TEST(GreyDither, BlackAndWhiteStayPureBesideGrey) {
  Rows rows;
  for (int y = 0; y < 96; y++) {
    std::string row(kWideHeadDots, '\0');
    for (int x = 0; x < kWideHeadDots; x++) {
      const int block = (x / 12 + y / 12) % 4;
      row[x] = static_cast<char>(block == 0 ? 0 : block == 1 ? 255 : block == 2 ? 90 + x % 7 : 200);
    }
    rows.push_back(row);
  }
  for (int y = 0; y < 20; y++) rows.push_back(std::string(kWideHeadDots, '\0'));
  const Rows heads = Dither(rows, kWideHeadDots);
  for (int y = 0; y < 96; y++)
    for (int x = 0; x < kWideHeadDots; x++) {
      if (rows[y][x] == '\0') {
        ASSERT_FALSE(Dot(heads[y], x)) << x << "," << y;
      }
      if (rows[y][x] == '\xff') {
        ASSERT_TRUE(Dot(heads[y], x)) << x << "," << y;
      }
    }
  for (int y = 96; y < 116; y++) EXPECT_EQ(heads[y], std::string(kMaxHeadBytes, '\0')) << y;
}

// A grey code, modules of 35 % ink 3 dots a side on a ground of 10 %: thresholded at the middle
// of the two, every module dot prints and no ground dot between modules does, while the ground
// far from the code keeps its 10 %.
TEST(GreyDither, TwoLevelCodeIsThresholdedAtItsMiddleGrey) {
  const int top = 40, size = 99, left = 240;
  auto module = [&](int x, int y) {
    const unsigned m = static_cast<unsigned>(((x - left) / 3) * 7919 + ((y - top) / 3) * 104729);
    return ((m * 2654435761u) >> 13) & 1;
  };
  Rows rows = Flat(26, kWideHeadDots, top + size + 40);
  for (int y = top; y < top + size; y++)
    for (int x = left; x < left + size; x++)
      if (module(x, y)) rows[y][x] = 89;
  const Rows heads = Dither(rows, kWideHeadDots);
  for (int y = top; y < top + size; y++)
    for (int x = left; x < left + size; x++)
      ASSERT_EQ(Dot(heads[y], x), module(x, y) != 0) << x << "," << y;
  long ground = 0;
  for (int y = 0; y < top; y++)
    for (int x = 0; x < 200; x++) ground += Dot(heads[y], x);
  EXPECT_NEAR(ground, 200 * top * 0.10, 200 * top * 0.01);
}

// A 40 % fill beside white, and a photo-like ramp across it: the diffusion prints them, their
// edges at their tone rather than solid.
TEST(GreyDither, FillsAndRampsKeepTheirToneAtTheirEdges) {
  Rows rows = Flat(0, kWideHeadDots, 120);
  for (int y = 20; y < 100; y++)
    for (int x = 100; x < 300; x++) rows[y][x] = 102;
  for (int y = 20; y < 100; y++)
    for (int x = 340; x < 560; x++) rows[y][x] = static_cast<char>(30 + (x - 340) + (y % 3));
  const Rows heads = Dither(rows, kWideHeadDots);
  long edge = 0;  // the fill's border, four dots deep inside it
  for (int y = 30; y < 90; y++)
    for (int x : {100, 101, 102, 103, 296, 297, 298, 299}) edge += Dot(heads[y], x);
  EXPECT_NEAR(edge, 60 * 8 * 0.4, 60 * 8 * 0.08);
  long ramp = 0, wanted = 0;
  for (int y = 20; y < 100; y++)
    for (int x = 340; x < 560; x++) ramp += Dot(heads[y], x), wanted += static_cast<uint8_t>(rows[y][x]);
  EXPECT_NEAR(ramp, wanted / 255.0, 80 * 220 * 0.01);
}

// Each row leaves as it came, in order, the last ones when the page is finished: a black dot that
// moves one dot a row, on a grey that the diffusion prints.
TEST(GreyDither, RowsLeaveInTheirOrder) {
  Rows rows;
  for (int y = 0; y < 40; y++) {
    std::string row(kWideHeadDots, '\0');
    for (int x = 100; x < kWideHeadDots; x++) row[x] = 100;
    row[y] = '\xff';
    rows.push_back(row);
  }
  const Rows heads = Dither(rows, kWideHeadDots);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 100; x++) EXPECT_EQ(Dot(heads[y], x), x == y) << x << "," << y;
}

// The same rows give the same dots, started afresh for each page or copy; rows that differ
// give their own.
TEST(GreyDither, SameRowsGiveTheSameDots) {
  Rows rows;
  for (int y = 0; y < 80; y++) {
    std::string row(500, '\0');
    for (int x = 0; x < 500; x++) row[x] = static_cast<char>((x * 7 + y * 13) % 256);
    rows.push_back(row);
  }
  EXPECT_EQ(Dither(rows, kWideHeadDots), Dither(rows, kWideHeadDots));
  Rows twice = rows;
  twice.insert(twice.end(), rows.begin(), rows.end());
  const Rows heads = Dither(twice, kWideHeadDots), once = Dither(rows, kWideHeadDots);
  EXPECT_NE(Rows(heads.begin() + 80, heads.end()), once);  // carried on, not started again
  EXPECT_EQ(Rows(heads.begin(), heads.begin() + 80), once);
}

// A page's rows through the page rule, as each copy prints them: the second copy's bytes are the
// first's, the dither started afresh, whether the page is printed 1:1 or fitted to the head.
TEST(GreyDither, EachCopyOfAPageGivesTheSameBytes) {
  for (int width : {576, 1000}) {
    std::string page;
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < width; x++) page += static_cast<char>((x * 3 + y * 5) % 256);
    Captured out;
    static RasterEncoder encoder;
    static PageRows rows;
    StartRasterJob(encoder, CaptureTo(out), false, false);
    std::vector<std::string> copies;
    for (int copy = 0; copy < 2; copy++) {
      const size_t from = out.bytes.size();
      StartPageRows(rows, encoder, kPrinterModels[1], width, 0, false, false);
      for (int y = 0; y < 60; y++)
        AddPageRow(rows, reinterpret_cast<const uint8_t*>(page.data()) + static_cast<size_t>(y) * width);
      FinishPageRows(rows);
      copies.push_back(out.bytes.substr(from));
    }
    EXPECT_GT(copies[0].size(), 30u * 72) << width;  // a fitted page has 34 rows
    EXPECT_EQ(copies[0], copies[1]) << width;
  }
}

// Every head width the models may have and rows narrower and wider: centred, never past the
// head, a flat grey at its share.
TEST(GreyDither, RowsOfEveryWidthOnEveryHead) {
  for (int headDots = 8; headDots <= kWideHeadDots; headDots += 8)
    for (int width : {1, headDots - 1, headDots, headDots + 1, 2304}) {
      if (width < 1) continue;
      const Rows heads = Dither(Flat(128, width, 16), headDots);
      const int covered = std::min(width, headDots), from = width >= headDots ? 0 : (headDots - width) / 2;
      long dots = 0;
      for (const std::string& head : heads)
        for (int x = 0; x < headDots; x++) {
          if (x < from || x >= from + covered) {
            ASSERT_FALSE(Dot(head, x)) << headDots << " " << width;
          }
          dots += Dot(head, x);
        }
      EXPECT_NEAR(dots, covered * 16 / 2.0, covered * 16 * 0.05 + 2) << headDots << " " << width;
    }
}

}  // namespace
