// The filters under valgrind's memcheck on representative jobs: no error, no definite leak.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "filter_runner.h"
#include "raster_stream.h"
#include "shell.h"

namespace {

// What a run without valgrind, and without a back channel, prints.
size_t PlainBytes(const char* program, const TempPath& job) {
  return RunFilter({.program = program,
                    .options = "cupsDarkness=High CutMedia",
                    .jobFile = job.path(),
                    .environment = {"PPD=" BUILT_PPD}})
      .printer.size();
}

TEST(Memcheck, RepresentativeJobsRunClean) {
  TempPath text, gzipped, commands, log;
  text.Write(
      "Flat white  7.00\n\x1b"
      "E\x01TOTAL\x1b"
      "E\x00\n");
  gzipped.WriteGzip(std::string(50000, 'g'));
  commands.Write(
      "#CUPS-COMMAND\nAutoConfigure\nClean\nPrintSelfTestPage\nReportLevels\nReportStatus\n");
  RasterPage grey;
  grey.bits = 8;
  grey.space = CUPS_CSPACE_W;
  grey.height = 300;
  grey.rows.assign(300, Row(576, '\0'));
  grey.rows[100] = Row(576, '\x80');
  TempPath raster, truncated, png, jpeg, cutJpeg;
  raster.Write(RasterStream({grey}, true));
  grey.height = 400;
  truncated.Write(RasterStream({grey}));
  png.Write(ReadFile(SOURCE_DIR "/fuzz/corpus/image_page/receipt.png").substr(1));
  jpeg.Write(ReadFile(SOURCE_DIR "/fuzz/corpus/image_page/receipt.jpg").substr(1));
  cutJpeg.Write(ReadFile(jpeg.path()).substr(0, 400));
  int back[2];
  ASSERT_EQ(pipe(back), 0);
  ASSERT_EQ(write(back[1], "stale", 5), 5);
  const struct {
    const char* program;
    const TempPath& job;
    size_t printerBytes;
    int exitStatus;
  } cases[] = {
      // a receipt starts with the status question (12 bytes), which the silent back channel
      // leaves unanswered
      {"texttovorn", text, 12 + 2 + 3 + 27 + 4, 0},
      {"texttovorn", gzipped, 12 + 2 + 3 + 50000 + 4, 0},
      {"commandtovorn", commands, 2 + 3 + 2 + 2 + 2 + 3 + 12 + 4, 0},
      // the grey row between black ones holds two levels alone with them: thresholded at their
      // middle it is white, fed with ESC J between two bands
      {"rastertovorn", raster, 12 + 2 + 3 + (8 + 100 * 72) + 3 + (8 + 199 * 72) + 4, 0},
      {"rastertovorn", truncated, 12 + 2 + 3 + (8 + 100 * 72) + 3 + (8 + 199 * 72) + 4, 1},
      {"imagetovorn", png, 12 + PlainBytes("imagetovorn", png), 0},
      {"imagetovorn", jpeg, 12 + PlainBytes("imagetovorn", jpeg), 0},
      {"imagetovorn", cutJpeg, 0, 1},
  };
  for (const auto& c : cases) {
    const FilterResult run =
        RunFilter({.program = c.program,
                   .options = "cupsDarkness=High CutMedia",
                   .jobFile = c.job.path(),
                   .backChannel = BackChannel::Pipe,
                   .backChannelFd = back[0],
                   .wrapper = {"valgrind", "--quiet", "--error-exitcode=99", "--leak-check=full",
                               "--errors-for-leak-kinds=definite", "--log-file=" + log.path()},
                   .environment = {"PPD=" BUILT_PPD}});
    std::ifstream in(log.path());
    const std::string report{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.program << "\n" << report;
    EXPECT_EQ(report, "") << c.program;
    EXPECT_EQ(run.printer.size(), c.printerBytes) << c.program;
  }
  close(back[0]);
  close(back[1]);
}

}  // namespace
