// The receipt filters and the printer's status: asked before the first byte (DLE EOT 1-4), its
// answers reported as state reasons, a wait while the printer may not print (out of paper, cover
// open, cutter failed, offline), a cancel during that wait, a printer that knows the paper sensor
// alone, one that says nothing, and the queue option that turns the question off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "filter_runner.h"

namespace {

const std::string kQuery = "10 04 01 10 04 02 10 04 03 10 04 04";
constexpr size_t kQuestion = 12;  // bytes
const std::string kText = "TOTAL 7.00\n";
const std::string kReceipt = "1B 40 54 4F 54 41 4C 20 37 2E 30 30 0A 1D 56 42 00";
const std::string kMarker =
    "ATTR: marker-colors=none marker-names='Receipt paper' marker-types=other marker-levels=";
const std::string kOut = kMarker + "0\nSTATE: -media-low\nSTATE: +media-empty\n";
const std::string kPresent = kMarker + "100\nSTATE: -media-low,media-empty\n";
// Four answers with nothing wrong: every reason cleared.
const std::string kAllClear =
    kMarker +
    "100\nSTATE: -media-low,media-empty,cover-open,cutter-error,unrecoverable-error,"
    "auto-recoverable-error,feed-button-report,other,offline-report,cash-drawer-open-report\n";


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
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(kQuestion));
  ASSERT_TRUE(run.printer.Answer("\x7e"));  // out, and near its end
  ASSERT_TRUE(run.filter->AwaitMessage("INFO: Out of paper (media-empty), waiting for a new roll\n"));
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(2 * kQuestion));  // asked again; nothing printed meanwhile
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
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(kQuestion));
  ASSERT_TRUE(run.printer.Answer("\x72"));
  ASSERT_TRUE(run.filter->AwaitMessage("waiting for a new roll\n"));
  const auto start = std::chrono::steady_clock::now();
  kill(run.filter->pid(), SIGTERM);
  const FilterResult result = run.filter->Finish();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(ToHex(result.printer.substr(0, kQuestion)), kQuery);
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
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(kQuestion));
  ASSERT_TRUE(run.printer.Answer("\x72"));
  for (size_t asked = 2 * kQuestion; asked <= 3 * kQuestion; asked += kQuestion) {
    ASSERT_TRUE(run.filter->AwaitPrinterBytes(asked));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the printer's own slowness
    ASSERT_TRUE(run.printer.Answer("\x72"));
  }
  ASSERT_TRUE(run.filter->AwaitPrinterBytes(4 * kQuestion));  // asked once more, nothing printed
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
      ASSERT_TRUE(run.filter->AwaitPrinterBytes(kQuestion));
      ASSERT_TRUE(run.printer.Answer(c.answer));
    }
    const FilterResult result = run.filter->Finish();
    EXPECT_EQ(ToHex(result.printer), c.printer) << c.options << " " << ToHex(c.answer);
    EXPECT_EQ(result.messages, c.messages + "INFO: Printing Completed!\n") << ToHex(c.answer);
  }
}

// Each state that keeps a receipt back, as a printer that answers all four questions says it:
// the job waits with the state's reason set and its message said, and prints once, whole, when the
// printer is ready again.
TEST(PrinterStatus, EachStoppedStateHoldsTheReceiptUntilItClears) {
  const std::string ready("\x16\x12\x12\x12", 4);
  const struct {
    std::string answers, reason, waiting, cleared;
  } cases[] = {
      {"\x1e\x16\x12\x12", "cover-open", "The cover is open (cover-open), waiting for it to be closed",
       "Cover closed"},
      {"\x1e\x52\x1a\x12", "cutter-error",
       "The cutter has failed (cutter-error), waiting for it to be cleared", "Cutter cleared"},
      {"\x1e\x12\x12\x12", "offline-report",
       "The printer is offline (offline-report), waiting for it to come online", "Printer online"},
      {"\x1e\x32\x12\x7e", "media-empty", "Out of paper (media-empty), waiting for a new roll",
       "Paper loaded"},
      {"\x1e\x52\x32\x12", "unrecoverable-error",
       "The printer has an unrecoverable error (unrecoverable-error), waiting for it to be "
       "switched off and on",
       "Error cleared"},
  };
  for (const auto& c : cases) {
    ReceiptRun run("CutMedia");
    ASSERT_TRUE(run.filter->AwaitPrinterBytes(kQuestion));
    ASSERT_TRUE(run.printer.Answer(c.answers));
    ASSERT_TRUE(run.filter->AwaitMessage("INFO: " + c.waiting + "\n")) << c.reason;
    ASSERT_TRUE(run.filter->AwaitPrinterBytes(2 * kQuestion)) << c.reason;
    ASSERT_TRUE(run.printer.Answer(ready));
    const FilterResult result = run.filter->Finish();
    EXPECT_EQ(ToHex(result.printer), kQuery + " " + kQuery + " " + kReceipt) << c.reason;
    const size_t set = result.messages.find("STATE: +" + c.reason + "\n");
    const size_t said = result.messages.find("INFO: " + c.waiting + "\n");
    const size_t cleared = result.messages.find(kAllClear);
    const size_t printing = result.messages.find("INFO: " + c.cleared + ", printing\n");
    EXPECT_NE(set, std::string::npos) << result.messages;
    EXPECT_LT(set, said) << result.messages;
    EXPECT_LT(said, cleared) << result.messages;
    EXPECT_LT(cleared, printing) << result.messages;
    EXPECT_NE(printing, std::string::npos) << result.messages;
    EXPECT_EQ(result.exitStatus, 0);
  }
}

// States that do not keep a receipt back: shown, and the receipt printed at once. A drawer's pin 3
// low is an open drawer.
TEST(PrinterStatus, ShownStatesThatPrint) {
  const struct {
    std::string answers, lines;
  } cases[] = {
      {"\x12\x12\x12\x12",
       kMarker + "100\nSTATE: -media-low,media-empty,cover-open,cutter-error,unrecoverable-error,"
                 "auto-recoverable-error,feed-button-report,other,offline-report\n"
                 "STATE: +cash-drawer-open-report\n"},
      {"\x16\x12\x12\x1e",
       kMarker + "10\nSTATE: -media-empty,cover-open,cutter-error,unrecoverable-error,"
                 "auto-recoverable-error,feed-button-report,other,offline-report,"
                 "cash-drawer-open-report\nSTATE: +media-low\n"},
      {"\x16\x12\x12\x12", kAllClear},
      {"\x16\x12\x12", ""},          // three answers of four: none is sure
      {"\x16\x12\x12\x13", ""},  // a byte whose fixed bits are wrong is no answer
  };
  for (const auto& c : cases) {
    ReceiptRun run("CutMedia");
    ASSERT_TRUE(run.filter->AwaitPrinterBytes(kQuestion));
    ASSERT_TRUE(run.printer.Answer(c.answers));
    const FilterResult result = run.filter->Finish();
    EXPECT_EQ(ToHex(result.printer), kQuery + " " + kReceipt) << ToHex(c.answers);
    EXPECT_EQ(result.messages, c.lines + "INFO: Printing Completed!\n") << ToHex(c.answers);
  }
}

}  // namespace
