// The receipt filters and the paper sensor: asked before the first byte, its answer reported as
// state reasons, a wait while the roll is out, a cancel during that wait, a printer that says
// nothing, and the queue option that turns the question off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "filter_runner.h"

namespace {

const std::string kQuery = "10 04 04";
const std::string kText = "TOTAL 7.00\n";
const std::string kReceipt = "1B 40 54 4F 54 41 4C 20 37 2E 30 30 0A 1D 56 42 00";
const std::string kMarker =
    "ATTR: marker-colors=none marker-names='Receipt paper' marker-types=other marker-levels=";
const std::string kOut = kMarker + "0\nSTATE: -media-low\nSTATE: +media-empty\n";
const std::string kPresent = kMarker + "100\nSTATE: -media-low,media-empty\n";


struct ReceiptRun {
  PrinterBackChannel printer;
  TempPath job;
  std::unique_ptr<RunningFilter> filter;
  explicit ReceiptRun(const std::string& options) {
    job.Write(kText);
    filter = std::make_unique<RunningFilter>(FilterCall{.program = "texttovorn",
                                                        .options = options,
                                                        .jobFile = job.path(),
                                                        .backChannel = BackChannel::Pipe,
                                                        .backChannelFd = printer.read});
  }
};

TEST(PaperSensor, OutOfPaperWaitsAndPrintsOnceTheRollIsBack) {
  ReceiptRun run("CutMedia");
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(3));
  ASSERT_TRUE(run.printer.Answer("\x7e"));  // out, and near its end
  ASSERT_TRUE(run.filter->AwaitMessage("INFO: Out of paper (media-empty), waiting for a new roll\n"));
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(6));  // asked again; nothing printed meanwhile
  ASSERT_TRUE(run.printer.Answer("\x12"));
  const FilterResult result = run.filter->Finish();
  EXPECT_EQ(ToHex(result.printer), kQuery + " " + kQuery + " " + kReceipt);
  EXPECT_EQ(result.messages, kOut + "INFO: Out of paper (media-empty), waiting for a new roll\n" +
                                 kPresent + "INFO: Paper loaded, printing\nINFO: Printing Completed!\n");
  EXPECT_EQ(result.exitStatus, 0);
}

// A cancel while the job waits: nothing printed, no cut, the drawer shut.
TEST(PaperSensor, CancelWhileWaitingPrintsNothing) {
  ReceiptRun run("CutMedia CashDrawer=CashDrawerAfter");
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(3));
  ASSERT_TRUE(run.printer.Answer("\x72"));
  ASSERT_TRUE(run.filter->AwaitMessage("waiting for a new roll\n"));
  const auto start = std::chrono::steady_clock::now();
  kill(run.filter->pid(), SIGTERM);
  const FilterResult result = run.filter->Finish();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(ToHex(result.printer.substr(0, 3)), kQuery);
  EXPECT_EQ(result.printer.find("\x1b@"), std::string::npos);
  EXPECT_EQ(result.printer.find("\x1bp"), std::string::npos);
  EXPECT_EQ(result.printer.find("\x1dVB"), std::string::npos);
  EXPECT_EQ(result.messages.substr(result.messages.size() - 25), "INFO: Printing Canceled!\n");
  EXPECT_EQ(result.exitStatus, 0);
}

// A printer that takes half a second to say the roll is still out keeps the job waiting: nothing
// is printed until an answer says the paper is back.
TEST(PaperSensor, LateAnswersThatSayOutKeepTheJobWaiting) {
  ReceiptRun run("CutMedia");
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(3));
  ASSERT_TRUE(run.printer.Answer("\x72"));
  for (size_t asked = 6; asked <= 9; asked += 3) {
    ASSERT_TRUE(run.filter->AwaitPrinterBytes(asked));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the printer's own slowness
    ASSERT_TRUE(run.printer.Answer("\x72"));
  }
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(12));  // asked once more, nothing printed
  ASSERT_TRUE(run.printer.Answer("\x12"));
  const FilterResult result = run.filter->Finish();
  EXPECT_EQ(ToHex(result.printer), kQuery + " " + kQuery + " " + kQuery + " " + kQuery + " " + kReceipt);
  EXPECT_EQ(result.exitStatus, 0);
}

TEST(PaperSensor, EachAnswerAndSilence) {
  const struct {
    const char* options;
    std::string answer, printer, messages;
  } cases[] = {
      {"CutMedia", "\x12", kQuery + " " + kReceipt, kPresent},
      {"CutMedia", "\x1e", kQuery + " " + kReceipt,
       kMarker + "10\nSTATE: -media-empty\nSTATE: +media-low\n"},
      {"CutMedia", "", kQuery + " " + kReceipt, ""},  // a printer that says nothing is printed to
      {"CutMedia PaperSensor=NoPaperSensor", "", kReceipt, ""},
  };
  for (const auto& c : cases) {
    ReceiptRun run(c.options);
    if (!c.answer.empty()) {
      ASSERT_TRUE(run.filter->AwaitPrinterBytes(3));
      ASSERT_TRUE(run.printer.Answer(c.answer));
    }
    const FilterResult result = run.filter->Finish();
    EXPECT_EQ(ToHex(result.printer), c.printer) << c.options << " " << ToHex(c.answer);
    EXPECT_EQ(result.messages, c.messages + "INFO: Printing Completed!\n") << ToHex(c.answer);
  }
}

}  // namespace
