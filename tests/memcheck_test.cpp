// Both filters under valgrind's memcheck on representative jobs: no error, no definite leak.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "filter_runner.h"

namespace {

TEST(Memcheck, RepresentativeJobsRunClean) {
  TempPath text, gzipped, commands, log;
  text.Write(
      "Flat white  7.00\n\x1b"
      "E\x01TOTAL\x1b"
      "E\x00\n");
  gzipped.WriteGzip(std::string(50000, 'g'));
  commands.Write(
      "#CUPS-COMMAND\nAutoConfigure\nClean\nPrintSelfTestPage\nReportLevels\nReportStatus\n");
  int back[2];
  ASSERT_EQ(pipe(back), 0);
  ASSERT_EQ(write(back[1], "stale", 5), 5);
  const struct {
    const char* program;
    const TempPath& job;
    size_t printerBytes;
  } cases[] = {
      {"texttovorn", text, 2 + 3 + 27 + 4},
      {"texttovorn", gzipped, 2 + 3 + 50000 + 4},
      {"commandtovorn", commands, 2 + 3 + 2 + 2 + 2 + 3 + 12 + 4},
  };
  for (const auto& c : cases) {
    const FilterResult run =
        RunFilter({.program = c.program,
                   .options = "cupsDarkness=High CutMedia",
                   .jobFile = c.job.path(),
                   .backChannel = BackChannel::Pipe,
                   .backChannelFd = back[0],
                   .wrapper = {"valgrind", "--quiet", "--error-exitcode=99", "--leak-check=full",
                               "--errors-for-leak-kinds=definite", "--log-file=" + log.path()}});
    std::ifstream in(log.path());
    const std::string report{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(run.exitStatus, 0) << c.program << "\n" << report;
    EXPECT_EQ(report, "") << c.program;
    EXPECT_EQ(run.printer.size(), c.printerBytes) << c.program;
  }
  close(back[0]);
  close(back[1]);
}

}  // namespace
