// Faults around a filter: a printer that closes, stalls or was never there, unreadable or damaged
// job files, hostile input, and signals at awkward times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include "command_model.h"
#include "filter_runner.h"

namespace {

constexpr long kWriteSyscall = 1;
constexpr long kOpenatSyscall = 257;

TEST(Faults, ClosedPrinterStreamStillEndsTheJob) {
  const FilterResult run =
      RunFilterOn("text", {.program = "texttovorn", .options = "CutMedia", .printerClosed = true});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.messages, "INFO: Printing Completed!\n");
}

// A printer that takes nothing: the filter blocks in write(); SIGTERM alone cannot end that write,
// but once the printer goes away the job ends as cancelled.
TEST(Faults, StalledPrinterCancelledThenGoneEndsTheJob) {
  TempPath job;
  job.Write(std::string(1 << 20, 'x'));
  RunningFilter filter({.program = "texttovorn",
                        .options = "CutMedia",
                        .jobFile = job.path(),
                        .printerStalled = true});
  ASSERT_TRUE(filter.AwaitSyscall({kWriteSyscall}));
  kill(filter.pid(), SIGTERM);
  filter.ClosePrinterStream();
  const FilterResult run = filter.Finish();
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.messages, "INFO: Printing Canceled!\n");
}

TEST(Faults, DirectoryAsJobFileEndsLikeAnEmptyJob) {
  const FilterResult run = RunFilter({.program = "texttovorn", .jobFile = "/tmp"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.printer, "\x1b@");
  EXPECT_EQ(run.messages, "INFO: Printing Completed!\n");
}

TEST(Faults, TruncatedGzipDeliversWhatWasDecoded) {
  TempPath whole, cut;
  std::string text;
  for (int i = 0; text.size() < 200000; i++) text += "line " + std::to_string(i) + "\n";
  whole.WriteGzip(text);
  const std::string decoded = RunFilter({.program = "texttovorn", .jobFile = whole.path()})
                                  .printer;  // the whole file decodes: the fixture is sound
  ASSERT_EQ(decoded, "\x1b@" + text);
  std::string bytes;
  {
    FILE* in = fopen(whole.path().c_str(), "rb");
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0) bytes.append(block, n);
    fclose(in);
  }
  cut.Write(bytes.substr(0, bytes.size() / 2));
  const FilterResult run = RunFilter({.program = "texttovorn", .jobFile = cut.path()});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.messages, "INFO: Printing Completed!\n");
  ASSERT_GT(run.printer.size(), 2u);
  EXPECT_LT(run.printer.size(), text.size() + 2);
  EXPECT_EQ(run.printer.substr(2), text.substr(0, run.printer.size() - 2));
}

TEST(Faults, NulBytesAndNoiseInACommandFileMatchTheModel) {
  std::mt19937 random(20261222);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Keep the noise from looking like gzip, and plant keywords that a NUL hides or does not.
  noise[0] = 'N';
  const char planted[] = "\nClean\0PrintSelfTestPage\n\0Clean\nx\0\nReportLevels\n";
  noise.insert(noise.size() / 2, planted, sizeof planted - 1);
  const std::string files[] = {std::string("Clean\0PrintSelfTestPage\n\0AutoConfigure\n", 40),
                               noise};
  for (const std::string& file : files) {
    const FilterResult run = RunFilterOn(file, {.program = "commandtovorn"});
    const CommandOutput expected = ModelCommands(file);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ToHex(run.printer), ToHex("\x1b@" + expected.printer));
    EXPECT_EQ(run.messages, expected.messages);
  }
  EXPECT_EQ(ModelCommands(files[0]).messages, "INFO: Clean Printer!\n");
}

TEST(Faults, HugeOptionsStringIsSearchedWhole) {
  std::string options;
  while (options.size() < 100 * 1024) options += "filler=value ";
  options += "cupsDarkness=Dark Cut=CutMedia";
  const FilterResult run = RunFilterOn("x", {.program = "texttovorn", .options = options});
  EXPECT_EQ(ToHex(run.printer), ToHex("\x1b@\x12#\x10x" + kCut));
}

TEST(Faults, BurstOfSigtermCancelsOnce) {
  TempPath job;
  job.MakeFifo();
  RunningFilter filter({.program = "texttovorn", .options = "CutMedia", .jobFile = job.path()});
  const int writer = open(job.path().c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_TRUE(filter.AwaitPrinterBytes(2));
  for (int i = 0; i < 200; i++) kill(filter.pid(), SIGTERM);
  close(writer);
  const FilterResult run = filter.Finish();
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ToHex(run.printer), ToHex("\x1b@" + kCut));
  EXPECT_EQ(run.messages, "INFO: Printing Canceled!\n");
}

// Before the prologue SIGTERM keeps its default action: the job ends at once, with no epilogue.
TEST(Faults, SigtermBeforeSetupEndsTheJobAtOnce) {
  TempPath job;
  job.MakeFifo();
  RunningFilter filter({.program = "texttovorn", .options = "CutMedia", .jobFile = job.path()});
  ASSERT_TRUE(filter.AwaitSyscall({kOpenatSyscall}));  // blocked opening the FIFO
  kill(filter.pid(), SIGTERM);
  const FilterResult run = filter.Finish();
  EXPECT_EQ(run.termSignal, SIGTERM);
  EXPECT_EQ(run.printer, "");
  EXPECT_EQ(run.messages, "");
}

}  // namespace
