// The raster encoder and the head rows, in process: rows in, printer bytes out.
#include "raster_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_sink.h"
#include "fixtures.h"
#include "real_time_checks.h"

namespace {

// One page of rows through the encoder; "" stands for a blank row.
std::string EncodePage(const std::vector<std::string>& rows, bool shortBands = false,
                       bool keepLength = false, int headDots = kWideHeadDots,
                       Captured* captured = nullptr) {
  Captured local;
  Captured& out = captured ? *captured : local;
  RasterEncoder encoder;
  StartRasterJob(encoder, CaptureTo(out), shortBands, keepLength);
  StartRasterPage(encoder, headDots);
  for (const std::string& row : rows) {
    std::string dots = row.empty() ? std::string(headDots / 8, '\0') : row;
    EncodeRow(encoder, reinterpret_cast<const uint8_t*>(dots.data()));
  }
  FinishRasterPage(encoder);
  return out.bytes;
}

std::vector<std::string> Rows(size_t count, const std::string& row) {
  return std::vector<std::string>(count, row);
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::string kInk = Row(72, '\x5a');

TEST(RasterEncoder, BlankPaperAndBlankRuns) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    bool keepLength;
    std::string printer;
  } cases[] = {
      {"one row", {kInk}, false, Band({kInk})},
      {"blank top and end left out", Join({Rows(40, ""), {kInk}, Rows(500, "")}), false,
       Band({kInk})},
      {"blank run fed", Join({{kInk}, Rows(300, ""), {kInk}}), false,
       Band({kInk}) + Feed(300) + Band({kInk})},
      {"a run of exactly 255", Join({{kInk}, Rows(255, ""), {kInk}}), false,
       Band({kInk}) + "\x1bJ\xff" + Band({kInk})},
      {"whole length kept", Join({Rows(40, ""), {kInk}, Rows(500, "")}), true,
       Feed(40) + Band({kInk}) + Feed(500)},
      {"a blank page prints nothing", Rows(1000, ""), false, ""},
      {"a blank page kept is fed", Rows(1000, ""), true, Feed(1000)},
      {"nothing at all", {}, false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(EncodePage(c.rows, false, c.keepLength)), ToHex(c.printer)) << c.name;
}

TEST(RasterEncoder, BandsOfAtMost255RowsOr24) {
  std::vector<std::string> rows;
  for (int i = 0; i < 600; i++) rows.push_back(Row(72, static_cast<char>(i % 255 + 1)));
  const auto slice = [&](size_t from, size_t count) {
    return std::vector<std::string>(rows.begin() + from, rows.begin() + from + count);
  };
  EXPECT_EQ(EncodePage(rows), Band(slice(0, 255)) + Band(slice(255, 255)) + Band(slice(510, 90)));
  std::string shortBands;
  for (size_t at = 0; at < 600; at += 24) shortBands += Band(slice(at, 24));
  EXPECT_EQ(EncodePage(rows, true), shortBands);
}

TEST(RasterEncoder, NarrowHeadBandsAre48BytesWide) {
  const std::string row = Row(48, '\xff');
  EXPECT_EQ(ToHex(EncodePage({row, row}, false, false, kNarrowHeadDots)), ToHex(Band({row, row})));
}

// A band leaves, flushed, as soon as its last row is in: nothing waits for the page.
TEST(RasterEncoder, EachBandIsFlushedWhenItIsFull) {
  Captured captured;
  EncodePage(Rows(300, kInk), false, false, kWideHeadDots, &captured);
  const size_t firstBand = 8 + 255 * 72;
  ASSERT_GE(captured.flushedAt.size(), 2u);
  EXPECT_EQ(captured.flushedAt[0], firstBand);
  EXPECT_EQ(captured.flushedAt[1], firstBand + 8 + 45 * 72);
}

// A row of the wide head, white but for `bytes` from byte `at` on.
std::string RowWith(const std::string& bytes, size_t at) {
  std::string row(72, '\0');
  row.replace(at, bytes.size(), bytes);
  return row;
}

// Each real-time command spelled within a row and across a row's end: the DLE's dot gets its
// right-hand neighbour, and nothing else of the rows changes.
TEST(RasterEncoder, NoBandSpellsARealTimeCommand) {
  for (const std::string& sequence : RealTimeSequences()) {
    std::string broken = sequence;
    broken[0] = '\x18';
    for (size_t split : {0, 1, 2}) {  // 0: within a row; else the bytes before a row's end
      const auto spell = [&](const std::string& bytes) -> std::vector<std::string> {
        if (split == 0) return {kInk, RowWith(bytes, 30), kInk};
        std::string next = RowWith(bytes.substr(split), 0);
        next[40] = '\x5a';  // never blank, so never fed: DLE ENQ 0 ends in a white byte
        return {RowWith(bytes.substr(0, split), 72 - split), next};
      };
      const std::vector<std::string> rows = spell(sequence);
      const std::string printer = EncodePage(rows);
      EXPECT_EQ(ToHex(printer), ToHex(Band(spell(broken)))) << ToHex(sequence) << " " << split;
      const std::string data = printer.substr(8);  // the one band's rows, after its header
      std::string meant;
      for (const std::string& row : rows) meant += row;
      EXPECT_EQ(RealTimeSequencesIn(data, true), 0) << ToHex(sequence) << " " << split;
      EXPECT_LE(DotsChanged({data}, {meant}), 2) << ToHex(sequence) << " " << split;
    }
  }
}

// Bytes that only look like a real-time command, and runs of them: only what a printer would act
// on is broken, once.
TEST(RasterEncoder, OnlyWhatSpellsARealTimeCommandChanges) {
  const struct {
    std::string row, printed;
  } cases[] = {
      {"\x10\x04\x00", "\x10\x04\x00"},  // DLE EOT 0, 5, 6, 9: no such status
      {"\x10\x04\x05\x10\x04\x09", "\x10\x04\x05\x10\x04\x09"},
      {"\x10\x05\x03\x10\x14\x00\x10\x14\x09", "\x10\x05\x03\x10\x14\x00\x10\x14\x09"},
      {"\x10\x10\x10\x10", "\x10\x10\x10\x10"},
      {"\x10\x10\x04\x01", "\x10\x18\x04\x01"},
      {"\x10\x05\x10\x05\x00", "\x10\x05\x18\x05\x00"},
      {"\x10\x04\x01\x10\x04\x01", "\x18\x04\x01\x18\x04\x01"},
      {"\x10\x14\x01\x00\x01", "\x18\x14\x01\x00\x01"},  // the drawer pulse of the report
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(EncodePage({RowWith(c.row, 10)})), ToHex(Band({RowWith(c.printed, 10)})))
        << ToHex(c.row);
}

// A band's header stands between two bands, so bytes split by it spell nothing; but a band that
// ends in a command's first two bytes is broken, as the printer reads on into what follows it.
TEST(RasterEncoder, BandEndsAndRealTimeCommands) {
  const auto rows = [](const std::string& end, const std::string& start) {
    return Join({Rows(23, kInk), {RowWith(end, 72 - end.size())}, {RowWith(start, 0)}});
  };
  const auto bands = [](const std::string& end, const std::string& start) {
    return Band(Join({Rows(23, kInk), {RowWith(end, 72 - end.size())}})) +
           Band({RowWith(start, 0)});
  };
  EXPECT_EQ(ToHex(EncodePage(rows("\x10", "\x04\x01"), true)), ToHex(bands("\x10", "\x04\x01")));
  EXPECT_EQ(ToHex(EncodePage(rows("\x10\x04", "\x01"), true)), ToHex(bands("\x18\x04", "\x01")));
}

std::string BitsToHead(const std::string& row, int width, int headDots) {
  std::string head(headDots / 8, '\0');
  BitRowToHead(reinterpret_cast<const uint8_t*>(row.data()), width, headDots,
               reinterpret_cast<uint8_t*>(head.data()));
  return head;
}

TEST(HeadRow, RowsAreCentredOnTheHead) {
  // 639 dots, the full 80 mm width: 31 dots off the left, 32 off the right.
  std::string wide(80, '\0');
  wide[31 / 8] = static_cast<char>(0x80 >> (31 % 8));     // dot 31: the head's first
  wide[606 / 8] |= static_cast<char>(0x80 >> (606 % 8));  // dot 606: the head's last
  wide[30 / 8] |= static_cast<char>(0x80 >> (30 % 8));    // dot 30: cropped
  std::string expected(72, '\0');
  expected[0] = '\x80';
  expected[71] = '\x01';
  EXPECT_EQ(ToHex(BitsToHead(wide, 639, kWideHeadDots)), ToHex(expected));
  // 16 black dots on the 384-dot head: 184 white dots at each side.
  std::string narrow = "\xff\xff";
  std::string padded(48, '\0');
  padded[23] = '\xff';
  padded[24] = '\xff';
  EXPECT_EQ(ToHex(BitsToHead(narrow, 16, kNarrowHeadDots)), ToHex(padded));
  // 576 dots exactly: unchanged.
  std::string same;
  for (int i = 0; i < 72; i++) same += static_cast<char>(i * 37);
  EXPECT_EQ(BitsToHead(same, 576, kWideHeadDots), same);
  // Odd offsets: a 20-dot row starts at head dot 278.
  std::string odd = "\xff\xff\xf0";
  std::string oddHead(72, '\0');
  for (int x = 278; x < 298; x++) oddHead[x / 8] |= static_cast<char>(0x80 >> (x % 8));
  EXPECT_EQ(ToHex(BitsToHead(odd, 20, kWideHeadDots)), ToHex(oddHead));
}

}  // namespace
