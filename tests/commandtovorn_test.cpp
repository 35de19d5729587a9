// commandtovorn: maintenance commands to printer commands, status queries on every kind of back
// channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "filter_runner.h"

namespace {

constexpr long kSelectSyscalls[] = {23, 270};  // select, pselect6
const std::string kReset = "1B 40";
const std::string kLevelsQuery = "10 04 04";
const std::string kStatusQuery = "10 04 01 10 04 02 10 04 03 10 04 04";
const std::string kClean = "INFO: Clean Printer!\n";
const std::string kAutoConfigure = "INFO: AutoConfigure Printer!\n";
const std::string kSelfTest = "INFO: Print SelfTestPage!\n";
const std::string kLevels = "INFO: Don't Support Reportlevels!\n";
const std::string kStatus = "INFO: Don't Support ReportStatus!\n";
const std::string kPaperPresent =
    "ATTR: marker-colors=none marker-names='Receipt paper' marker-types=other "
    "marker-levels=100\nSTATE: -media-low,media-empty\n";
const std::string kWholeStatusReady =
    "ATTR: marker-colors=none marker-names='Receipt paper' marker-types=other "
    "marker-levels=100\nSTATE: -media-low,media-empty,cover-open,cutter-error,unrecoverable-error,"
    "auto-recoverable-error,feed-button-report,other,offline-report,cash-drawer-open-report\n";

FilterResult RunCommands(const std::string& file, BackChannel channel = BackChannel::DevNull,
                         int channelFd = -1) {
  return RunFilterOn(
      file, {.program = "commandtovorn", .backChannel = channel, .backChannelFd = channelFd});
}

// What follows the prologue's reset.
std::string CommandBytes(const FilterResult& run) { return ToHex(run.printer.substr(2)); }

TEST(CommandFilter, KeywordsBecomePrinterCommandsInTableOrder) {
  const struct {
    std::string file, printer, messages;
  } cases[] = {
      {"#CUPS-COMMAND\nClean all\n", kReset, kClean},
      {"#CUPS-COMMAND\n", "", ""},
      {"AutoConfigure\n", kReset, kAutoConfigure},
      {"PrintSelfTestPage\n", "12 54", kSelfTest},
      {"ReportLevels\n", kLevelsQuery, kLevels},
      {"ReportStatus\n", kStatusQuery, kStatus},
      {"AutoConfigure Clean\n", kReset + " " + kReset, kAutoConfigure + kClean},
      {"PrintSelfTestPage AutoConfigure\n", kReset + " 12 54", kAutoConfigure + kSelfTest},
      {"ReportStatus ReportLevels\n", kLevelsQuery + " " + kStatusQuery, kLevels + kStatus},
      {"ReportStatus ReportLevels PrintSelfTestPage Clean AutoConfigure\n",
       kReset + " " + kReset + " 12 54 " + kLevelsQuery + " " + kStatusQuery,
       kAutoConfigure + kClean + kSelfTest + kLevels + kStatus},
      {"Clean\nPrintSelfTestPage\nClean\n", kReset + " 12 54 " + kReset,
       kClean + kSelfTest + kClean},
      {"UnClean\n", kReset, kClean},
      {"clean\nCLEAN\nprintselftestpage\nPrintAlignmentPage\nSetAlignment 1\n", "", ""},
      {"Clean\r\nPrintSelfTestPage\r\n", kReset + " 12 54", kClean + kSelfTest},
      {"Clean\nPrintSelfTestPage", kReset + " 12 54", kClean + kSelfTest},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const FilterResult run = RunCommands(c.file);
    EXPECT_EQ(CommandBytes(run), c.printer) << c.file;
    EXPECT_EQ(run.messages, c.messages) << c.file;
    EXPECT_EQ(run.exitStatus, 0) << c.file;
  }
}

// A 600-character line arrives as characters 0-510 and 511-599; a keyword is found only whole in
// one piece.
TEST(CommandFilter, LongLinesArriveAsPiecesOf511) {
  const struct {
    size_t start;  // where "Clean" begins, counted from 0
    bool found;
  } cases[] = {
      {549, true},   // well inside the second piece
      {508, false},  // across the boundary
      {506, true},   // ends on character 510, the last of the first piece
      {507, false},  // one character into the second piece
      {511, true},   // the second piece's first character
  };
  for (const auto& c : cases) {
    const std::string line =
        std::string(c.start, 'x') + "Clean" + std::string(600 - c.start - 5, 'x') + "\n";
    const FilterResult run = RunCommands(line);
    EXPECT_EQ(run.printer, c.found ? "\x1b@\x1b@" : "\x1b@") << c.start;
    EXPECT_EQ(run.messages, c.found ? kClean : "") << c.start;
  }
}

TEST(CommandFilter, CutsWhenAskedAndSaysNothingAtTheEnd) {
  const FilterResult run =
      RunFilterOn("PrintSelfTestPage\n", {.program = "commandtovorn", .options = "Cut=CutMedia"});
  EXPECT_EQ(ToHex(run.printer), "1B 40 12 54 1D 56 42 00");
  EXPECT_EQ(run.messages, kSelfTest);
}


// A command job whose printer answers on `printer`.
FilterCall StatusJob(const TempPath& job, const PrinterBackChannel& printer) {
  return {.program = "commandtovorn",
          .jobFile = job.path(),
          .backChannel = BackChannel::Pipe,
          .backChannelFd = printer.read};
}

// Each back channel a filter can meet: the status commands neither hang nor lose the job.
TEST(CommandFilter, StatusCommandsEndOnEveryBackChannel) {
  const std::string file = "ReportStatus\nReportLevels\nPrintSelfTestPage\n";
  const std::string printer = kStatusQuery + " " + kLevelsQuery + " 12 54";
  const std::string messages = kStatus + kLevels + kSelfTest;
  for (BackChannel channel : {BackChannel::Closed, BackChannel::DevNull}) {
    const FilterResult run = RunCommands(file, channel);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(CommandBytes(run), printer);
    EXPECT_EQ(run.messages, messages);
  }
  for (size_t stale : {0, 3000}) {
    PrinterBackChannel printerSide;
    ASSERT_EQ(write(printerSide.write, std::string(stale, 'S').data(), stale), (ssize_t)stale);
    const FilterResult run = RunCommands(file, BackChannel::Pipe, printerSide.read);
    EXPECT_FALSE(run.hung) << stale;
    EXPECT_EQ(CommandBytes(run), printer) << stale;
    EXPECT_EQ(run.messages, messages) << stale;
    EXPECT_EQ(printerSide.Pending(), 0) << "stale bytes left undrained";
  }
}

// A printer that answers as soon as it sees a query: each query is on the printer stream while the
// filter still waits, and the answer ends the wait far sooner than its one-second bound.
TEST(CommandFilter, StatusQueryLeavesBeforeItsWaitAndAnAnswerEndsIt) {
  PrinterBackChannel printerSide;
  TempPath job;
  job.Write("ReportStatus\nReportLevels\n");
  RunningFilter filter(StatusJob(job, printerSide));
  const struct {
    size_t printerBytes;
    std::string answer, message;
  } queries[] = {{2 + 12, "\x16\x12\x12\x12", kStatus}, {2 + 12 + 3, "\x12", kLevels}};
  for (const auto& query : queries) {
    ASSERT_TRUE(filter.AwaitPrinterBytes(query.printerBytes)) << query.message;
    ASSERT_TRUE(filter.AwaitSyscall({std::begin(kSelectSyscalls), std::end(kSelectSyscalls)}))
        << "the query left only after its wait: " << query.message;
    const auto answered = std::chrono::steady_clock::now();
    ASSERT_EQ(write(printerSide.write, query.answer.data(), query.answer.size()),
              (ssize_t)query.answer.size());
    ASSERT_TRUE(filter.AwaitMessage(query.message));
    EXPECT_LT(std::chrono::steady_clock::now() - answered, std::chrono::milliseconds(500))
        << query.message;
  }
  const FilterResult run = filter.Finish();
  EXPECT_EQ(CommandBytes(run), kStatusQuery + " " + kLevelsQuery);
  EXPECT_EQ(run.messages, kWholeStatusReady + kStatus + kPaperPresent + kLevels);
  EXPECT_EQ(printerSide.Pending(), 0);
}

// ReportLevels with each answer the paper sensor can give, ReportStatus with the printer's four
// answers: the roll as a marker and every state the printer tells of set or cleared (the drawer's
// sensor too), or nothing but the message when the printer says nothing.
TEST(CommandFilter, StatusAnswersBecomeMarkerAndStateLines) {
  const std::string marker =
      "ATTR: marker-colors=none marker-names='Receipt paper' marker-types=other marker-levels=";
  const struct {
    std::string command, answer, lines;
  } cases[] = {
      {"ReportLevels", "\x12", kPaperPresent},
      {"ReportLevels", "\x1e", marker + "10\nSTATE: -media-empty\nSTATE: +media-low\n"},
      {"ReportLevels", "\x7e", marker + "0\nSTATE: -media-low\nSTATE: +media-empty\n"},
      {"ReportLevels", "", ""},
      {"ReportStatus", std::string("\x16\x12\x12\x12", 4), kWholeStatusReady},
      {"ReportStatus", "\x1a\x16\x12\x1e",  // cover open, drawer open, paper low
       marker + "10\nSTATE: -media-empty,cutter-error,unrecoverable-error,auto-recoverable-error,"
                "feed-button-report,other,offline-report\n"
                "STATE: +media-low,cover-open,cash-drawer-open-report\n"},
      {"ReportStatus", "\x1e\x52\x5a\x12",  // cutter and auto-recoverable errors, offline
       marker + "100\nSTATE: -media-low,media-empty,cover-open,unrecoverable-error,"
                "feed-button-report,other,offline-report,cash-drawer-open-report\n"
                "STATE: +cutter-error,auto-recoverable-error\n"},
      {"ReportStatus", "\x72", marker + "0\nSTATE: -media-low\nSTATE: +media-empty\n"},
      {"ReportStatus", "", ""},
  };
  for (const auto& c : cases) {
    const bool whole = c.command == "ReportStatus";
    PrinterBackChannel printerSide;
    TempPath job;
    job.Write(c.command + "\n");
    RunningFilter filter(StatusJob(job, printerSide));
    ASSERT_TRUE(filter.AwaitPrinterBytes(2 + (whole ? 12 : 3)));
    ASSERT_TRUE(filter.AwaitSyscall({std::begin(kSelectSyscalls), std::end(kSelectSyscalls)}));
    ASSERT_EQ(write(printerSide.write, c.answer.data(), c.answer.size()),
              (ssize_t)c.answer.size());
    EXPECT_EQ(filter.Finish().messages, c.lines + (whole ? kStatus : kLevels))
        << c.command << " " << ToHex(c.answer);
  }
}

// Started by hand, with descriptor 3 closed: the back channel must not become the job file.
TEST(CommandFilter, StatusQueryNeverConsumesTheJobFile) {
  const std::string file =
      "ReportStatus\n" + std::string(10240, '#') + "\n" + "#filler\nPrintSelfTestPage\n";
  const FilterResult run = RunCommands(file, BackChannel::Closed);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(CommandBytes(run), kStatusQuery + " 12 54");
  EXPECT_EQ(run.messages, kStatus + kSelfTest);
}

// SIGTERM while a status query waits for its reply: that command completes, the next line is never
// read.
TEST(CommandFilter, CancelDuringStatusWaitFinishesThatCommandOnly) {
  TempPath job;
  job.MakeFifo();
  PrinterBackChannel printerSide;
  RunningFilter filter({.program = "commandtovorn",
                        .options = "CutMedia",
                        .jobFile = job.path(),
                        .backChannel = BackChannel::Pipe,
                        .backChannelFd = printerSide.read});
  const int writer = open(job.path().c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "Clean\n", 6), 6);
  ASSERT_TRUE(filter.AwaitMessage(kClean));
  ASSERT_EQ(write(writer, "ReportStatus\n", 13), 13);
  ASSERT_TRUE(filter.AwaitSyscall({std::begin(kSelectSyscalls), std::end(kSelectSyscalls)}));
  kill(filter.pid(), SIGTERM);
  write(writer, "PrintSelfTestPage\n", 18);  // fails once the filter has gone, as it should
  close(writer);

  const FilterResult run = filter.Finish();
  EXPECT_EQ(ToHex(run.printer), kReset + " " + kReset + " " + kStatusQuery + " 1D 56 42 00");
  EXPECT_EQ(run.messages, kClean + kStatus + "INFO: Printing Canceled!\n");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(CommandFilter, UncancelledJobEndsWithoutEpilogueMessage) {
  EXPECT_EQ(RunCommands("Clean\n").messages, kClean);
}

}  // namespace
