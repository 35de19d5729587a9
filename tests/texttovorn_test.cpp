// texttovorn: the job's bytes reach the printer unchanged, and a cancel stops them between reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "filter_runner.h"

namespace {

constexpr long kReadSyscall = 0;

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

}  // namespace
