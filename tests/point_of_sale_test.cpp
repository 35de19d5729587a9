// Point of sale: the cash drawer pulse around a receipt, and text in the printer's code table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "filter_runner.h"
#include "raster_stream.h"
#include "shell.h"

namespace {

// read(2) has this number on x86-64 Linux; other architectures such as arm64 number it
// differently, and AwaitSyscall would then wait for another call.
constexpr long kReadSyscall = 0;
// ESC p m t1 t2: m picks pin 2 (0) or pin 5 (1), and the times count in 2 ms steps, so 0x19 is 50
// ms on and 0xfa 500 ms off. The length is spelt out because the NUL would otherwise end the
// string after two bytes.
const std::string kPin2("\x1bp\0\x19\xfa", 5);
const std::string kPin5("\x1bp\x01\x19\xfa", 5);

// The text filter on a FIFO: "BEFORE" is printed, then, when `cancel`, SIGTERM while it waits for
// more, so that "REST" is cut short after its first byte.
FilterResult PrintReceipt(const std::string& options, bool cancel, size_t prologueBytes) {
  TempPath job;
  job.MakeFifo();
  RunningFilter filter({.program = "texttovorn", .options = options, .jobFile = job.path()});
  // Opening a FIFO for writing blocks until a reader opens it, so the filter must already be
  // running here.
  const int writer = open(job.path().c_str(), O_WRONLY);
  EXPECT_GE(writer, 0);
  // Once the prologue is out, a CashDrawerBefore pulse has been sent, so a cancel further down
  // cannot race with it.
  EXPECT_TRUE(filter.AwaitPrinterBytes(prologueBytes));
  EXPECT_EQ(write(writer, "BEFORE", 6), 6);
  if (cancel) {
    // An empty pipe shows that "BEFORE" was taken, and the wait for read shows that the filter
    // came back for more. Without both, the signal could land while "BEFORE" is still being
    // handled and the output would differ from run to run.
    EXPECT_TRUE(AwaitPipeEmpty(writer));
    EXPECT_TRUE(filter.AwaitSyscall({kReadSyscall}, job.path()));
    kill(filter.pid(), SIGTERM);
  }
  // After a cancel this still lets the pending read return, which is where the lone "R" comes
  // from. The close then ends the input; an uncancelled filter would otherwise wait for more.
  EXPECT_EQ(write(writer, "REST", 4), 4);
  close(writer);
  return filter.Finish();
}

TEST(CashDrawer, PulseBeforeOrAfterPrintingButNeverAfterACancel) {
  const struct {
    std::string options;
    bool cancel;
    // What follows the opening ESC @, which the loop adds. A pulse after printing stands ahead of
    // the cut; a cancel takes that pulse away but keeps the cut.
    std::string printer;
  } cases[] = {
      {"", false, "BEFOREREST"},
      {"CashDrawer=NoCashDrawer Cut=CutMedia", false, "BEFOREREST" + kCut},
      {"CashDrawer=CashDrawerBefore", false, kPin2 + "BEFOREREST"},
      {"CashDrawer=CashDrawerBefore Cut=CutMedia", false, kPin2 + "BEFOREREST" + kCut},
      {"CashDrawer=CashDrawerBefore Cut=CutMedia", true, kPin2 + "BEFORER" + kCut},
      {"CashDrawer=CashDrawerAfter", false, "BEFOREREST" + kPin2},
      {"CashDrawer=CashDrawerAfter Cut=CutMedia", false, "BEFOREREST" + kPin2 + kCut},
      {"CashDrawer=CashDrawerAfter Cut=CutMedia", true, "BEFORER" + kCut},
      {"CashDrawer=CashDrawerAfter", true, "BEFORER"},
      {"CashDrawer=CashDrawerBefore DrawerPin=DrawerPin5", false, kPin5 + "BEFOREREST"},
      {"CashDrawer=CashDrawerAfter DrawerPin=DrawerPin2 CutMedia", false,
       "BEFOREREST" + kPin2 + kCut},
      // The code page changes nothing about a cancel: the read under way completes, nothing after.
      {"CodePage=PC858 CutMedia", true,
       "\x1bt\x13"
       "BEFORER" +
           kCut},
  };
  for (const auto& c : cases) {
    // ESC @ is 2 bytes, a pulse of 5 makes it 7, and ESC t n makes it 5. No case combines a pulse
    // before printing with a code page, which would come to 10.
    const bool before = c.options.find("CashDrawerBefore") != std::string::npos;
    const bool codePage = c.options.find("CodePage=") != std::string::npos;
    const FilterResult run = PrintReceipt(c.options, c.cancel, before ? 7 : codePage ? 5 : 2);
    EXPECT_EQ(ToHex(run.printer), ToHex("\x1b@" + c.printer)) << c.options << " " << c.cancel;
    EXPECT_EQ(run.exitStatus, 0);
  }
}

// How a POS system opens the till without printing: an empty job with the option.
TEST(CashDrawer, AnEmptyJobOnlyOpensTheDrawer) {
  for (const char* options :
       {"CashDrawer=CashDrawerBefore Cut=noCutMedia", "CashDrawer=CashDrawerAfter"}) {
    const FilterResult run = RunFilterOn("", {.program = "texttovorn", .options = options});
    EXPECT_EQ(ToHex(run.printer), ToHex("\x1b@" + kPin2)) << options;
  }
}

TEST(CashDrawer, RasterJobsOpenItTooAndCommandFilesNever) {
  const std::string stream = RasterStream({{.height = 1, .rows = {Row(72, '\xff')}}});
  // GS v 0 with mode 0, a width of 0x48 = 72 bytes and a height of 1 row, both low byte first,
  // then the row itself. The zeros are added as one-character strings since a NUL inside a literal
  // would end it.
  const std::string band = "\x1dv0" + std::string(1, '\0') + "\x48" + std::string(1, '\0') +
                           "\x01" + std::string(1, '\0') + Row(72, '\xff');
  EXPECT_EQ(ToHex(RunFilterOn(stream, {.program = "rastertovorn",
                                       .options = "CashDrawer=CashDrawerAfter CutMedia"})
                      .printer),
            ToHex("\x1b@" + band + kPin2 + kCut));
  EXPECT_EQ(ToHex(RunFilterOn(stream,
                              {.program = "rastertovorn", .options = "CashDrawer=CashDrawerBefore"})
                      .printer),
            ToHex("\x1b@" + kPin2 + band));
  EXPECT_EQ(ToHex(RunFilterOn("Clean\n",
                              {.program = "commandtovorn",
                               .options = "CashDrawer=CashDrawerBefore CashDrawer=CashDrawerAfter"})
                      .printer),
            "1B 40 1B 40");
}

TEST(CashDrawer, CopiesOpenItOnce) {
  const FilterResult run = RunFilterOn(
      "x",
      {.program = "texttovorn", .options = "CashDrawer=CashDrawerAfter CutMedia", .copies = "2"});
  // Each copy gets its own cut, but the pulse waits for the last copy and goes out just before
  // that cut.
  EXPECT_EQ(ToHex(run.printer), ToHex("\x1b@x" + kCut + "x" + kPin2 + kCut));
}

FilterResult PrintText(const std::string& text, const std::string& options) {
  return RunFilterOn(text, {.program = "texttovorn", .options = options});
}

TEST(CodePage, UtfEightBecomesTheTablesBytes) {
  const struct {
    const char* page;
    char table;
    std::string text, printed;  // the last character of each text is one the table lacks
  } cases[] = {
      {"PC437", 0, "éüñ€", "\x82\x81\xa4?"}, {"PC850", 2, "éØ€", "\x82\x9d?"},
      {"PC860", 3, "ãõ€", "\x84\x94?"},      {"PC863", 4, "éè€", "\x82\x8a?"},
      {"PC865", 5, "øå€", "\x9b\x86?"},      {"WPC1252", 16, "€éΩ", "\x80\xe9?"},
      {"PC866", 17, "Дяé", "\x84\xef?"},     {"PC852", 18, "łő€", "\x88\x8b?"},
      {"PC858", 19, "€éΩ", "\xd5\x82?"},
  };
  for (const auto& c : cases) {
    // For PC858 the table is 19, so "A €éΩ" must come out as 1B 40 1B 74 13, then "A " untouched,
    // D5, 82 and "?" for the omega. Table 0 is a NUL, hence the one-character string below.
    const FilterResult run = PrintText("A " + c.text + "\n", std::string("CodePage=") + c.page);
    EXPECT_EQ(ToHex(run.printer),
              ToHex("\x1b@\x1bt" + std::string(1, c.table) + "A " + c.printed + "\n"))
        << c.page;
  }
}

// Bytes that are not valid UTF-8 pass unchanged; "?" is kept for valid characters that the table
// lacks. The image is 1 byte wide and 2 rows high, so C3 A9 are its two data bytes and stay dots,
// although they spell é.
TEST(CodePage, CommandsAndInvalidBytesPassAsSent) {
  const struct {
    const char* name;
    // Literals are split where the next character is a hex digit: "\x80b" would be read as one
    // escape, while "\x80" "b" is two bytes.
    std::string text, printed;
  } cases[] = {
      {"ESC/POS inside text",
       "\x1b"
       "E\x01"
       "Café\x1b"
       "E\x00\x1d"
       "V\x42\x00",
       "\x1b"
       "E\x01"
       "Caf\x82\x1b"
       "E\x00\x1d"
       "V\x42\x00"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a\x80"
       "b"},
      {"a lead byte without its continuation",
       "\xc3"
       "A\xc3",
       "\xc3"
       "A\xc3"},
      {"a truncated three-byte sequence",
       "\xe2\x82"
       "x",
       "\xe2\x82"
       "x"},
      {"an overlong form", "\xc0\xaf\xe0\x80\xaf", "\xc0\xaf\xe0\x80\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\xed\xa0\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
      {"an image's data that looks like UTF-8", std::string("\x1dv0\0\x01\0\x02\0\xc3\xa9", 10),
       std::string("\x1dv0\0\x01\0\x02\0\xc3\xa9", 10)},
      {"a barcode's data", std::string("\x1dkI\x02\xc3\xa9", 6), std::string("\x1dkI\x02\xc3\xa9", 6)},
      {"every reset chooses the table again", "\x1b@Caf\xc3\xa9\x1b@\xc3\xa9",
       "\x1b@\x1bt\x02" "Caf\x82\x1b@\x1bt\x02\x82"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(PrintText(c.text, "CodePage=PC850").printer),
              ToHex("\x1b@\x1bt\x02" + c.printed))
        << c.name;
}

TEST(CodePage, AsSentIsByteForByte) {
  std::string every;
  for (int i = 0; i < 256; i++) every += static_cast<char>(i);
  every += "Café €";
  // An unknown page and an option name in the wrong case act like no option at all: no ESC t
  // follows the reset, and the UTF-8 at the end stays UTF-8.
  for (const char* options : {"", "CodePage=AsSent", "CodePage=PC999", "codepage=PC850"})
    EXPECT_EQ(PrintText(every, options).printer, "\x1b@" + every) << options;
}

// A character whose bytes arrive in two reads still converts.
TEST(CodePage, ACharacterSplitAcrossReadsConverts) {
  TempPath job;
  job.MakeFifo();
  RunningFilter filter(
      {.program = "texttovorn", .options = "CodePage=PC858", .jobFile = job.path()});
  const int writer = open(job.path().c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(filter.AwaitPrinterBytes(5));
  ASSERT_EQ(write(writer, "1\xe2\x82", 3), 3);
  // Both waits make sure that the first two bytes of the euro sign were read alone. Otherwise AC
  // could join them in the pipe and a single read would deliver the whole character.
  ASSERT_TRUE(AwaitPipeEmpty(writer));
  ASSERT_TRUE(filter.AwaitSyscall({kReadSyscall}, job.path()));
  ASSERT_EQ(write(writer,
                  "\xac"
                  "2",
                  2),
            2);
  close(writer);
  EXPECT_EQ(ToHex(filter.Finish().printer), ToHex("\x1b@\x1bt\x13"
                                                  "1\xd5"
                                                  "2"));
}

TEST(CodePage, CopiesAndGzipConvertEachCopy) {
  TempPath job;
  job.WriteGzip("Thé\n");
  const FilterResult run = RunFilter({.program = "texttovorn",
                                      .options = "CodePage=PC437 CutMedia",
                                      .jobFile = job.path(),
                                      .copies = "2"});
  // The table is chosen once, ahead of the first copy, and still holds for the second; the cut
  // between them does not reset it.
  EXPECT_EQ(ToHex(run.printer),
            ToHex("\x1b@\x1bt" + std::string(1, '\0') + "Th\x82\n" + kCut + "Th\x82\n" + kCut));
}

// The till guide's stream: a POS library's stream with its own reset, code table, QR code and cut, on a
// till queue (no driver cut) and a documents queue (the driver's cut too), with the code table
// chosen again after the stream's reset, and raw.
TEST(Till, PosLibraryStreamOnTheTillAndTheDocumentsQueue) {
  const std::string sale = ReadFile(SOURCE_DIR "/examples/pos-sale.bin");  // the till guide's bytes
  ASSERT_EQ(sale.size(), 173u);
  ASSERT_EQ(ToHex(sale.substr(0, 5)), "1B 40 1B 74 13");
  ASSERT_EQ(sale.substr(sale.size() - 4), kCut);
  const std::string ppd = "PPD=" PPD_DIR "/vorn.ppd", prologue = "\x1b@\x12#\x08";
  const struct {
    std::string options, printer;
  } cases[] = {
      {"Cut=noCutMedia CashDrawer=CashDrawerAfter", prologue + sale + kPin2},
      {"", prologue + sale + kCut},
      {"Cut=noCutMedia CodePage=PC858",
       prologue + "\x1bt\x13" + sale.substr(0, 2) + "\x1bt\x13" + sale.substr(2)},
  };
  for (const auto& c : cases) {
    const FilterResult run =
        RunFilterOn(sale, {.program = "texttovorn", .options = c.options, .environment = {ppd}});
    EXPECT_EQ(run.exitStatus, 0) << run.messages;
    EXPECT_EQ(ToHex(run.printer), ToHex(c.printer)) << c.options;
  }
}

}  // namespace
