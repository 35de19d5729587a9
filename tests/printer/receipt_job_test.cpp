// The receipt job's rules on the printer side, which both front ends print with: where a narrow
// row sits, the steps around the content for each choice, and the code page text.
#include <gtest/gtest.h>

#include <string>

#include "captured_sink.h"
#include "code_page_text.h"
#include "fixtures.h"
#include "head_row.h"
#include "receipt_job.h"

namespace {

// A row one dot narrower than the head starts at its first dot: the spare dot is the last.
TEST(ReceiptJob, OddNarrowerRowLeavesTheSpareDotAtTheRight) {
  const std::string black(383, '\0');
  uint8_t head[kMaxHeadBytes];
  GreyDither dither;
  StartGreyDither(dither);
  GreyRowToHead(dither, reinterpret_cast<const uint8_t*>(black.data()), 383, true, kNarrowHeadDots,
                head);
  ASSERT_TRUE(FinishGreyDither(dither, kNarrowHeadDots, head));
  EXPECT_EQ(head[0], 0xFF);
  EXPECT_EQ(head[47], 0xFE);
}

// Begin, a copy, the next copy, a page break, End: the printer bytes for each set of choices.
TEST(ReceiptJob, StepsAroundTheContent) {
  const std::string reset = "1B 40", cut = " " + kCutHex, gap = " 1B 4A 18";
  const std::string pin2 = " 1B 70 00 19 FA", pin5 = " 1B 70 01 19 FA";
  ReceiptSettings plain;
  ReceiptSettings dark = plain;
  dark.density = 31;
  dark.codePage = CodePageForKeyword("pc858");
  dark.drawerBefore = true;
  dark.drawerPin = 5;
  ReceiptSettings after = plain;
  after.drawerAfter = true;
  ReceiptSettings uncut = after;
  uncut.cut = Cut::None;
  ReceiptSettings pages = plain;
  pages.cut = Cut::AfterEveryPage;
  ReceiptSettings coarse = plain;  // 3 mm at 180 dpi
  coarse.model = PrinterModelNamed("vorn_80mm_180dpi");
  ReceiptSettings generic = dark;  // another make: no DC2 #, whatever the darkness
  generic.model = PrinterModelNamed("generic_escpos_80mm");
  const struct {
    const char* name;
    ReceiptSettings settings;
    bool canceled, failed;
    std::string bytes;
  } cases[] = {
      {"defaults", plain, false, false, reset + cut + gap + cut},
      {"darkest, PC858, drawer before on pin 5", dark, false, false,
       reset + " 12 23 1F 1B 74 13" + pin5 + cut + gap + cut},
      {"drawer after", after, false, false, reset + cut + gap + pin2 + cut},
      {"drawer after, cancelled", after, true, false, reset + cut + gap + cut},
      {"drawer after, failed", after, false, true, reset + cut + gap + cut},
      {"no cut", uncut, false, false, reset + gap + pin2},
      {"cut after every page", pages, false, false, reset + cut + cut + cut},
      {"180 dpi", coarse, false, false, reset + cut + " 1B 4A 15" + cut},
      {"generic, darkest, PC858, drawer before on pin 5", generic, false, false,
       reset + " 1B 74 13" + pin5 + cut + gap + cut},
  };
  for (const auto& c : cases) {
    Captured out;
    const PrinterSink sink = CaptureTo(out);
    BeginReceipt(sink, c.settings);
    BetweenCopies(sink, c.settings);
    BetweenPages(sink, c.settings);
    EndReceipt(sink, c.settings, c.canceled, c.failed);
    EXPECT_EQ(ToHex(out.bytes), c.bytes) << c.name;
  }
}

// En dash and ellipsis share their first two UTF-8 bytes; each keeps its own WPC1252 byte, also
// when the other came just before.
TEST(ReceiptJob, CharactersThatShareTheirFirstBytesConvertApart) {
  Captured out;
  static CodePageText text;
  ASSERT_TRUE(StartCodePageText(text, CodePageForKeyword("wpc1252"), CaptureTo(out)));
  for (unsigned char byte : std::string("\xe2\x80\x93\xe2\x80\xa6\xe2\x80\x93")) ConvertTextByte(text, byte);
  FinishCodePageText(text);
  EndCodePageText(text);
  EXPECT_EQ(ToHex(out.bytes), "96 85 96");
}

}  // namespace
