// The options the frame acts on: values that CUPS fills from the client's file name and host never
// steer the job, and the queue's PPD defaults apply wherever the job names nothing.
#include <gtest/gtest.h>

#include "filter_runner.h"
#include "raster_stream.h"
#include "shell.h"

namespace {

const std::string kSpacedCut = " " + kCutHex;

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
       "1B 40" + kSpacedCut},
      {"job-originating-host-name=CutMedia", "1B 40"},
      {"document-name-supplied='cupsDarkness=High CutMedia.txt'", "1B 40"},
      {"document-name-supplied=\"cupsDarkness=High\\\" CutMedia.txt\"", "1B 40"},
      {"document-name-supplied=cupsDarkness=High cupsDarkness=Light", "1B 40 12 23 04"},
      {R"(document-name-supplied=a\ b job-originating-host-name=noCutMedia CutMedia)",
       "1B 40" + kSpacedCut},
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
      {"Standard", "CutMedia", "", "1B 40 12 23 08" + kSpacedCut},
      {"Dark", "noCutMedia", "", "1B 40 12 23 10"},
      {"Dark", "noCutMedia", "Cut=CutMedia", "1B 40 12 23 10" + kSpacedCut},
      {"High", "CutMedia", "cupsDarkness=Light Cut=noCutMedia", "1B 40 12 23 04"},
      {"VeryLight", "CutMedia", "media=80x297mm", "1B 40 12 23 00" + kSpacedCut},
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

// The built PPD with one default replaced.
std::string PpdWithDefault(const std::string& from, const std::string& to) {
  std::string ppd = ReadFile(BUILT_PPD);
  const size_t at = ppd.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) ppd.replace(at, from.size(), to);
  return ppd;
}

// A 1-bit page of 30 rows: one band of 30 rows, or a band of 24 and one of 6; 2 blank rows first.
std::string ThirtyRowPage() {
  RasterPage page;
  page.height = 32;
  page.rows.assign(2, std::string(72, '\0'));
  page.rows.insert(page.rows.end(), 30, std::string(72, '\x5a'));
  return RasterStream({page});
}

// Each receipt choice's queue default applies when the job is silent, and yields when the job
// names the other choice.
TEST(JobOptions, QueueDefaultsOfTheReceiptChoicesYieldToTheJob) {
  const std::string pulsePin5 = "1B 70 01 19 FA", pulsePin2 = "1B 70 00 19 FA";
  const struct {
    const char *from, *to, *program, *options;
    std::string holds;  // in the printer bytes; "!" first: must not hold
  } cases[] = {
      {"*DefaultBands: LongBands", "*DefaultBands: ShortBands", "rastertovorn", "", "48 00 18 00"},
      {"*DefaultBands: LongBands", "*DefaultBands: ShortBands", "rastertovorn", "Bands=LongBands",
       "48 00 1E 00"},
      {"*DefaultPageLength: TrimPageLength", "*DefaultPageLength: KeepPageLength", "rastertovorn",
       "", "1B 4A 02"},
      {"*DefaultPageLength: TrimPageLength", "*DefaultPageLength: KeepPageLength", "rastertovorn",
       "PageLength=TrimPageLength", "!1B 4A 02"},
      {"*DefaultCashDrawer: NoCashDrawer", "*DefaultCashDrawer: CashDrawerBefore", "texttovorn",
       "", pulsePin2},
      {"*DefaultCashDrawer: NoCashDrawer", "*DefaultCashDrawer: CashDrawerBefore", "texttovorn",
       "CashDrawer=NoCashDrawer", "!1B 70"},
      {"*DefaultDrawerPin: DrawerPin2", "*DefaultDrawerPin: DrawerPin5", "texttovorn",
       "CashDrawer=CashDrawerBefore", pulsePin5},
      {"*DefaultDrawerPin: DrawerPin2", "*DefaultDrawerPin: DrawerPin5", "texttovorn",
       "CashDrawer=CashDrawerBefore DrawerPin=DrawerPin2", pulsePin2},
      {"*DefaultCodePage: AsSent", "*DefaultCodePage: PC858", "texttovorn", "", "1B 74 13"},
      {"*DefaultCodePage: AsSent", "*DefaultCodePage: PC858", "texttovorn", "CodePage=AsSent",
       "!1B 74"},
  };
  for (const auto& c : cases) {
    TempPath ppd;
    ppd.Write(PpdWithDefault(c.from, c.to));
    const FilterCall call{.program = c.program,
                          .options = c.options,
                          .environment = {"PPD=" + ppd.path()}};
    const std::string printer =
        ToHex(RunFilterOn(std::string(c.program) == "rastertovorn" ? ThirtyRowPage() : "x", call)
                  .printer);
    const bool absent = c.holds[0] == '!';
    EXPECT_EQ(printer.find(absent ? c.holds.substr(1) : c.holds) == std::string::npos, absent)
        << c.to << " / " << c.options << ": " << printer;
  }
}

// An empty code page word is "as sent".
TEST(JobOptions, EmptyCodePageIsAsSent) {
  EXPECT_EQ(ToHex(PrintWith("texttovorn", "CodePage= Cut=CutMedia", "").printer), "1B 40" + kSpacedCut);
}

TEST(JobOptions, WithoutAReadablePpdOnlyTheJobCounts) {
  for (const char* ppd : {"", "/nonexistent/queue.ppd", "/etc/passwd"}) {
    EXPECT_EQ(ToHex(PrintWith("texttovorn", "", ppd).printer), "1B 40") << ppd;
    EXPECT_EQ(ToHex(PrintWith("texttovorn", "cupsDarkness=Dark CutMedia", ppd).printer),
              "1B 40 12 23 10" + kSpacedCut)
        << ppd;
  }
}

// A maintenance job takes only what it names itself: a Clean from the web interface, on a queue
// whose defaults are Dark and CutMedia, neither sets the density nor cuts.
TEST(JobOptions, MaintenanceJobsTakeOnlyTheirOwnOptions) {
  TempPath ppd;
  ppd.Write(PpdWithDefaults("Dark", "CutMedia"));
  FilterCall call{.program = "commandtovorn", .environment = {"PPD=" + ppd.path()}};
  EXPECT_EQ(ToHex(RunFilterOn("#CUPS-COMMAND\nClean\n", call).printer), "1B 40 1B 40");
  call.options = "cupsDarkness=Light CutMedia";
  EXPECT_EQ(ToHex(RunFilterOn("#CUPS-COMMAND\nClean\n", call).printer),
            "1B 40 12 23 04 1B 40" + kSpacedCut);
}

}  // namespace
