// The job run and frame the filters share: arguments, job file, prologue, epilogue.
#include <gtest/gtest.h>

#include "filter_runner.h"

namespace {

const char* const kFilters[] = {"texttovorn", "commandtovorn"};

FilterResult RunEmptyJob(const std::string& program, const std::string& options) {
  return RunFilterOn("", {.program = program, .options = options});
}

class EachFilter : public testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Frame, EachFilter, testing::ValuesIn(kFilters));

TEST_P(EachFilter, RefusesAnyArgumentCountButSeven) {
  TempPath job;
  job.Write("x");
  const std::string usage = std::string("ERROR: Unknow Command in driver ") + GetParam() + "!\n";
  for (int count : {1, 6, 8}) {
    std::vector<std::string> argv = {"q", "1", "u", "t", "1", "CutMedia", job.path(), "extra"};
    argv.resize(count);
    const FilterResult run = RunFilter({.program = GetParam(), .argv = argv});
    EXPECT_EQ(run.exitStatus, 1) << count;
    EXPECT_EQ(run.messages, usage) << count;
    EXPECT_EQ(run.printer, "") << count;
  }
}

TEST_P(EachFilter, MissingJobFileIsAnErrorBeforeAnyPrinterByte) {
  const FilterResult run =
      RunFilter({.program = GetParam(), .options = "CutMedia", .jobFile = "/nonexistent/job"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.messages, "ERROR: Unable to open file /nonexistent/job!\n");
  EXPECT_EQ(run.printer, "");
}

TEST_P(EachFilter, PathCannotInjectSchedulerLines) {
  const FilterResult run =
      RunFilter({.program = GetParam(), .jobFile = "/nonexistent/a\nSTATE: +paused\n\x7f\tb"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.messages, "ERROR: Unable to open file /nonexistent/a?STATE: +paused???b!\n");
}

TEST_P(EachFilter, CutsOnlyWhenAskedAndNeverWhenTold) {
  const std::string reset = "1B 40", cut = " " + kCutHex;
  const struct {
    const char* options;
    std::string printer;
  } cases[] = {
      {"", reset},
      {"Cut=CutMedia", reset + cut},
      {"CutMedia", reset + cut},
      {"Cut=noCutMedia", reset},
      {"Cut=CutMedia other=noCutMedia", reset},
      {"noCutMedia CutMedia", reset},
      {"Cut=cutmedia", reset},
      {"Cut=PageCutMedia", reset + cut},  // the raster filter's choice: text still cuts at its end
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(RunEmptyJob(GetParam(), c.options).printer), c.printer) << c.options;
}

TEST(Prologue, DarknessSelectsTheDensity) {
  const struct {
    const char* options;
    const char* printer;
  } cases[] = {
      {"", "1B 40"},
      {"cupsDarkness=VeryLight", "1B 40 12 23 00"},
      {"cupsDarkness=Light", "1B 40 12 23 04"},
      {"cupsDarkness=Standard", "1B 40 12 23 08"},
      {"cupsDarkness=Dark", "1B 40 12 23 10"},
      {"cupsDarkness=Medium", "1B 40 12 23 17"},
      {"media=X cupsDarkness=High Cut=noCutMedia", "1B 40 12 23 1F"},
      {"cupsDarkness=high", "1B 40 12 23 00"},
      {"cupsDarkness=Xtra", "1B 40 12 23 00"},
      {"cupsDarkness=", "1B 40 12 23 00"},
      {"cupsdarkness=High", "1B 40"},
      {"MycupsDarkness=High", "1B 40 12 23 1F"},
      {"cupsDarkness=Light cupsDarkness=High", "1B 40 12 23 04"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(RunEmptyJob("texttovorn", c.options).printer), c.printer) << c.options;
}

TEST(Prologue, DarknessAndCutFrameTheContent) {
  const FilterResult run =
      RunFilterOn("AB", {.program = "texttovorn", .options = "cupsDarkness=Medium Cut=CutMedia"});
  EXPECT_EQ(ToHex(run.printer), "1B 40 12 23 17 41 42 1D 56 42 00");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(JobRun, CommandFileRunsOnceWhateverTheCopies) {
  const FilterResult run =
      RunFilterOn("Clean\n", {.program = "commandtovorn", .options = "CutMedia", .copies = "3"});
  EXPECT_EQ(ToHex(run.printer), "1B 40 1B 40 1D 56 42 00");
  EXPECT_EQ(run.messages, "INFO: Clean Printer!\n");
}

TEST(JobRun, GzipJobFileIsReadDecompressed) {
  TempPath job;
  const std::string text(10000, 'z');
  job.WriteGzip(text);
  const FilterResult run = RunFilter({.program = "texttovorn", .jobFile = job.path()});
  EXPECT_EQ(run.printer, "\x1b@" + text);
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(JobRun, VanishedBackendLetsTheJobRunToItsEnd) {
  const FilterResult run =
      RunFilterOn(std::string(1 << 20, 'x'),
                  {.program = "texttovorn", .options = "CutMedia", .printerGone = true});
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.messages, "INFO: Printing Completed!\n");
}

}  // namespace
