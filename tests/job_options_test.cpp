// The options the frame acts on: values that CUPS fills from the client's file name and host never
// steer the job, and the queue's PPD defaults apply wherever the job names nothing.
#include <gtest/gtest.h>

#include "filter_runner.h"
#include "shell.h"

namespace {

const std::string kCut = " 1D 56 42 00";

// The built PPD with its darkness and cut defaults replaced.
std::string PpdWithDefaults(const std::string& darkness, const std::string& cut) {
  std::string ppd = ReadFile(BUILT_PPD);
  const auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = ppd.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) ppd.replace(at, from.size(), to);
  };
  replace("*DefaultcupsDarkness: Standard", "*DefaultcupsDarkness: " + darkness);
  replace("*DefaultCut: CutMedia", "*DefaultCut: " + cut);
  return ppd;
}

FilterResult PrintWith(const std::string& program, const std::string& options,
                       const std::string& ppdPath) {
  FilterCall call{.program = program, .options = options};
  if (!ppdPath.empty()) call.environment = {"PPD=" + ppdPath};
  return RunFilterOn("", call);
}

TEST(JobOptions, ClientFilledValuesNeverSteerTheJob) {
  const struct {
    const char* options;
    std::string printer;
  } cases[] = {
      {R"(Cut=CutMedia document-name-supplied=noCutMedia\ cupsDarkness=Light\ order.txt)",
       "1B 40" + kCut},
      {"job-originating-host-name=CutMedia", "1B 40"},
      {"document-name-supplied='cupsDarkness=High CutMedia.txt'", "1B 40"},
      {"document-name-supplied=\"cupsDarkness=High\\\" CutMedia.txt\"", "1B 40"},
      {"document-name-supplied=cupsDarkness=High cupsDarkness=Light", "1B 40 12 23 04"},
      {R"(document-name-supplied=a\ b job-originating-host-name=noCutMedia CutMedia)",
       "1B 40" + kCut},
      {"my-document-name-supplied=cupsDarkness=High", "1B 40 12 23 1F"},
      {"document-name-supplied=", "1B 40"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToHex(PrintWith("texttovorn", c.options, "").printer), c.printer) << c.options;
}

TEST(JobOptions, QueueDefaultsApplyWhereTheJobIsSilent) {
  const struct {
    const char *darkness, *cut, *options;
    std::string printer;
  } cases[] = {
      {"Standard", "CutMedia", "", "1B 40 12 23 08" + kCut},
      {"Dark", "noCutMedia", "", "1B 40 12 23 10"},
      {"Dark", "noCutMedia", "Cut=CutMedia", "1B 40 12 23 10" + kCut},
      {"High", "CutMedia", "cupsDarkness=Light Cut=noCutMedia", "1B 40 12 23 04"},
      {"VeryLight", "CutMedia", "media=80x297mm", "1B 40 12 23 00" + kCut},
      {"Light", "noCutMedia", "document-name-supplied=cupsDarkness=High\\ CutMedia",
       "1B 40 12 23 04"},
  };
  for (const auto& c : cases) {
    TempPath ppd;
    ppd.Write(PpdWithDefaults(c.darkness, c.cut));
    EXPECT_EQ(ToHex(PrintWith("texttovorn", c.options, ppd.path()).printer), c.printer)
        << c.darkness << " " << c.cut << " / " << c.options;
  }
}

TEST(JobOptions, WithoutAReadablePpdOnlyTheJobCounts) {
  for (const char* ppd : {"", "/nonexistent/queue.ppd", "/etc/passwd"}) {
    EXPECT_EQ(ToHex(PrintWith("texttovorn", "", ppd).printer), "1B 40") << ppd;
    EXPECT_EQ(ToHex(PrintWith("texttovorn", "cupsDarkness=Dark CutMedia", ppd).printer),
              "1B 40 12 23 10" + kCut)
        << ppd;
  }
}

TEST(JobOptions, CommandFilterTakesTheQueueDefaultsToo) {
  TempPath ppd;
  ppd.Write(PpdWithDefaults("Dark", "CutMedia"));
  EXPECT_EQ(ToHex(PrintWith("commandtovorn", "", ppd.path()).printer), "1B 40 12 23 10" + kCut);
}

}  // namespace
