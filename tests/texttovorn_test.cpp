// texttovorn: the job's bytes reach the printer unchanged, and a cancel stops them between reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "filter_runner.h"

namespace {

constexpr long kReadSyscall = 0;
constexpr long kWriteSyscall = 1;

FilterResult PrintText(const std::string& bytes, const std::string& options = "") {
  return RunFilterOn(bytes, {.program = "texttovorn", .options = options});
}

TEST(TextFilter, EmptyJobIsFramedAndCompleted) {
  const FilterResult run = PrintText("", "CutMedia");
  EXPECT_EQ(ToHex(run.printer), "1B 40 1D 56 42 00");
  EXPECT_EQ(run.messages, "INFO: Printing Completed!\n");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(TextFilter, ControlBytesAndLineEndsPassUnchanged) {
  const std::string bytes(
      "\x00\x0a\x0d\x1b\xff"
      "a\nb\n\x1b"
      "E\x01",
      12);
  EXPECT_EQ(PrintText(bytes).printer, "\x1b@" + bytes);
}

TEST(TextFilter, EveryByteValueOfALargeJobArrivesInOrder) {
  std::string bytes;
  for (int i = 0; i < 300000; i++) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  const FilterResult run = PrintText(bytes);
  EXPECT_EQ(run.printer.size(), bytes.size() + 2);
  EXPECT_TRUE(run.printer == "\x1b@" + bytes);
}

// The filter reads a FIFO: once it has taken everything written so far and sits in read() again,
// SIGTERM is sent, then more data. The read under way completes and its first byte is still
// printed; nothing after it is read.
TEST(TextFilter, CancelStopsBetweenReadsAndStillCuts) {
  TempPath job;
  job.MakeFifo();
  RunningFilter filter(
      {.program = "texttovorn", .options = "cupsDarkness=High CutMedia", .jobFile = job.path()});
  const int writer = open(job.path().c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(filter.AwaitPrinterBytes(5));  // the flushed prologue: Setup has run

  ASSERT_EQ(write(writer, "BEFORE", 6), 6);
  ASSERT_TRUE(AwaitPipeEmpty(writer));
  ASSERT_TRUE(filter.AwaitSyscall({kReadSyscall}, job.path()));
  kill(filter.pid(), SIGTERM);
  ASSERT_EQ(write(writer, "REST", 4), 4);
  close(writer);

  const FilterResult run = filter.Finish();
  EXPECT_EQ(ToHex(run.printer), ToHex("\x1b@\x12#\x1f"
                                      "BEFORER\x1dVB" +
                                      std::string(1, '\0')));
  EXPECT_EQ(run.messages, "INFO: Printing Canceled!\n");
  EXPECT_EQ(run.exitStatus, 0);
}

// A merchant copy and a customer copy: the prologue once, then each copy followed by its cut.
TEST(TextFilter, CopiesRepeatTheContentEachCutOff) {
  const struct {
    std::string copies, options;
    int printed;
    bool cut;
  } cases[] = {
      {"1", "", 1, false},        {"2", "", 2, false},        {"3", "", 3, false},
      {"1", "CutMedia", 1, true}, {"2", "CutMedia", 2, true}, {"3", "CutMedia", 3, true},
      {"0", "CutMedia", 1, true}, {"-2", "", 1, false},       {"two", "", 1, false},
      {"", "", 1, false},         {"2x", "", 1, false},
  };
  for (const auto& c : cases) {
    std::string expected = "\x1b@";
    for (int i = 0; i < c.printed; i++) expected += "Total 7.00\n" + (c.cut ? kCut : "");
    const FilterResult run = RunFilterOn(
        "Total 7.00\n", {.program = "texttovorn", .options = c.options, .copies = c.copies});
    EXPECT_EQ(ToHex(run.printer), ToHex(expected)) << c.copies << " " << c.options;
    EXPECT_EQ(run.messages, "INFO: Printing Completed!\n");
  }
}

TEST(TextFilter, CopiesOfAGzipJobAreEachWhole) {
  TempPath job;
  std::string text;
  for (int i = 0; text.size() < 100000; i++) text += "line " + std::to_string(i) + "\n";
  job.WriteGzip(text);
  const FilterResult run = RunFilter(
      {.program = "texttovorn", .options = "CutMedia", .jobFile = job.path(), .copies = "2"});
  EXPECT_TRUE(run.printer == "\x1b@" + text + kCut + text + kCut) << run.printer.size();
}

// Three copies to a printer that stops taking bytes in the second: SIGTERM there ends the job
// after that copy's bytes in hand, with one cut, and the third copy never starts.
TEST(TextFilter, CancelDuringASecondCopyEndsTheCopies) {
  std::string copy;
  for (int i = 0; copy.size() < 40000; i++) copy += "item " + std::to_string(i) + "\n";
  TempPath job;
  job.Write(copy);
  RunningFilter filter({.program = "texttovorn",
                        .options = "CutMedia",
                        .jobFile = job.path(),
                        .copies = "3",
                        .printerStalled = true});
  ASSERT_TRUE(filter.AwaitSyscall({kWriteSyscall}));  // the pipe is full, well into copy two
  kill(filter.pid(), SIGTERM);
  filter.ResumePrinterStream();
  const FilterResult run = filter.Finish();
  EXPECT_EQ(run.messages, "INFO: Printing Canceled!\n");
  EXPECT_EQ(run.exitStatus, 0);
  const std::string first = "\x1b@" + copy + kCut;
  ASSERT_EQ(run.printer.substr(0, first.size()), first);
  const std::string second = run.printer.substr(first.size());
  ASSERT_GE(second.size(), kCut.size());
  const std::string part = second.substr(0, second.size() - kCut.size());
  EXPECT_LT(part.size(), copy.size());
  EXPECT_EQ(part, copy.substr(0, part.size()));
  EXPECT_EQ(second.substr(part.size()), kCut);
}

}  // namespace
