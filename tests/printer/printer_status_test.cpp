// The status rule both front ends share: the four answers read into states, the reasons they
// show, and the wait before a receipt driven by a scripted printer.
#include "printer_status.h"
#include "status_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Shown(const PrinterStatus& status) {
  std::string shown;
  for (size_t i = 0; i < kStatusReasonCount; i++)
    if (ReasonShows(status, i)) shown += std::string(shown.empty() ? "" : " ") + kStatusReasons[i].keyword;
  return shown;
}

TEST(StatusRule, AnswersBecomeReasons) {
  const struct {
    std::string answers, shown;
    bool holds;
  } cases[] = {
      {"\x16\x12\x12\x12", "", false},
      {"\x12\x12\x12\x12", "cash-drawer-open-report", false},  // pin 3 low
      {"\x1e\x16\x12\x12", "cover-open", true},                // offline for the cover
      {"\x1e\x52\x1a\x12", "cutter-error", true},              // the error stop for the cutter
      {"\x1e\x12\x12\x12", "offline-report", true},
      {"\x1e\x52\x12\x12", "other", true},                     // an error stop of no known cause
      {"\x1e\x1a\x12\x12", "feed-button-report", true},
      {"\x1e\x52\x52\x12", "auto-recoverable-error", true},
      {"\x16\x12\x12\x1e", "media-low", false},
      {"\x1e\x32\x12\x7e", "media-empty", true},               // near its end too: out says it all
      {"\x7e", "media-empty", true},                           // DLE EOT 4 alone
      {"\x16\x12\x12", "", false},                             // three of four: nothing sure
      {"\x16\x12\x92\x12", "", false},                         // bit 7 set: not a status byte
      {"", "", false},
  };
  for (const auto& c : cases) {
    const PrinterStatus status = StatusFromAnswers(
        reinterpret_cast<const unsigned char*>(c.answers.data()), c.answers.size());
    EXPECT_EQ(Shown(status), c.shown) << c.shown;
    EXPECT_EQ(HoldingReason(status) >= 0, c.holds) << c.shown;
  }
}

TEST(StatusRule, SilenceKeepsWhatThePrinterLastSaid) {
  const unsigned char cover[] = {0x1e, 0x16, 0x12, 0x12}, paperOk[] = {0x12};
  PrinterStatus status = StatusFromAnswers(cover, 4);
  status = StatusAfter(status, StatusFromAnswers(nullptr, 0));
  EXPECT_EQ(Shown(status), "cover-open");
  status = StatusAfter(status, StatusFromAnswers(paperOk, 1));  // the paper alone: the cover stays
  EXPECT_EQ(Shown(status), "cover-open");
  EXPECT_EQ(PaperOf(status), PaperState::Present);
}

// A printer that answers from a script, one entry per question; what the wait did, in order.
struct ScriptedPrinter {
  explicit ScriptedPrinter(std::vector<std::string> script, size_t cancelAt = 100)
      : answers(std::move(script)), cancelAfter(cancelAt) {}
  std::vector<std::string> answers;  // "gone": the connection lost
  size_t asked = 0;
  size_t cancelAfter;  // questions
  std::vector<std::string> said;
  int shown = 0;
};

StatusQuestions QuestionsFor(ScriptedPrinter& printer) {
  return {&printer,
          [](void* context, double, unsigned char answers[4]) {
            auto& p = *static_cast<ScriptedPrinter*>(context);
            const std::string answer = p.answers[std::min(p.asked++, p.answers.size() - 1)];
            if (answer == "gone") return -1;
            for (size_t i = 0; i < answer.size(); i++) answers[i] = answer[i];
            return static_cast<int>(answer.size());
          },
          [](void* context) {
            auto& p = *static_cast<ScriptedPrinter*>(context);
            return p.asked >= p.cancelAfter;
          },
          [](void*) {},
          [](void* context, const PrinterStatus&, bool) { static_cast<ScriptedPrinter*>(context)->shown++; },
          [](void* context, const char* message) {
            static_cast<ScriptedPrinter*>(context)->said.push_back(message);
          }};
}

TEST(StatusWait, WaitsWhileStoppedSaysWhyAndPrintsWhenReady) {
  ScriptedPrinter printer({"\x1e\x16\x12\x12", "", "\x1e\x32\x12\x7e", "\x16\x12\x12\x12"});
  PrinterStatus status;
  EXPECT_EQ(AwaitReadyPrinter(QuestionsFor(printer), status), StatusWait::Print);
  EXPECT_EQ(printer.asked, 4u);
  EXPECT_EQ(printer.shown, 4);
  EXPECT_EQ(printer.said, (std::vector<std::string>{
                              "The cover is open (cover-open), waiting for it to be closed",
                              "Out of paper (media-empty), waiting for a new roll",
                              "Paper loaded, printing"}));
}

TEST(StatusWait, CancelLinkLostAndAReadyPrinter) {
  PrinterStatus status;
  ScriptedPrinter ready({"\x16\x12\x12\x12"});
  EXPECT_EQ(AwaitReadyPrinter(QuestionsFor(ready), status), StatusWait::Print);
  EXPECT_TRUE(ready.said.empty());
  ScriptedPrinter silent({""});
  status = {};
  EXPECT_EQ(AwaitReadyPrinter(QuestionsFor(silent), status), StatusWait::Print);
  ScriptedPrinter cancelled({"\x1e\x16\x12\x12"}, 2);
  status = {};
  EXPECT_EQ(AwaitReadyPrinter(QuestionsFor(cancelled), status), StatusWait::Canceled);
  EXPECT_EQ(cancelled.asked, 2u);
  ScriptedPrinter lost({"\x1e\x16\x12\x12", "gone"});
  status = {};
  EXPECT_EQ(AwaitReadyPrinter(QuestionsFor(lost), status), StatusWait::LinkLost);
  // Known before the job (the idle question): silence keeps the job waiting.
  ScriptedPrinter quiet({"", "", "\x16\x12\x12\x12"});
  const unsigned char out[] = {0x7e};
  status = StatusFromAnswers(out, 1);
  EXPECT_EQ(AwaitReadyPrinter(QuestionsFor(quiet), status), StatusWait::Print);
  EXPECT_EQ(quiet.asked, 3u);
}

// A stand-in printer's answers read back give the states it answered from; an unknown state
// answers as all well.
TEST(StatusRequests, AnswersReadBackAsTheirStates) {
  for (const std::string& answers :
       {std::string("\x16\x12\x12\x12", 4), std::string("\x12\x12\x12\x12", 4),
        std::string("\x1e\x16\x12\x12", 4), std::string("\x1e\x52\x1a\x12", 4),
        std::string("\x1e\x32\x12\x7e", 4), std::string("\x16\x12\x12\x1e", 4)}) {
    const PrinterStatus status = StatusFromAnswers(
        reinterpret_cast<const unsigned char*>(answers.data()), answers.size());
    std::string again;
    for (unsigned char query = 1; query <= 4; query++)
      again += static_cast<char>(StatusAnswer(status, query));
    EXPECT_EQ(Shown(StatusFromAnswers(reinterpret_cast<const unsigned char*>(again.data()), 4)),
              Shown(status));
  }
  EXPECT_EQ(StatusAnswer(PrinterStatus{}, 1), 0x16);  // online, the drawer shut
  EXPECT_EQ(StatusAnswer(PrinterStatus{}, 4), 0x12);
}

// DLE EOT 1-4 leave the stream wherever they stand, across reads too; other DLE sequences stay.
TEST(StatusRequests, RequestsLeaveTheStreamAcrossReads) {
  const std::string stream =
      "AB\x10\x04\x04" "C\x10\x04\x01\x10\x14\x01\x10\x04\x07\x10" "\x10\x04\x02" "D\x10";
  for (size_t cut = 0; cut <= stream.size(); cut++) {
    StatusRequestSplit split;
    unsigned char job[64], queries[16];
    size_t got = 0, count = 0, asked = 0;
    std::string queried;
    for (const std::string& part : {stream.substr(0, cut), stream.substr(cut)}) {
      got += SplitStatusRequests(split, reinterpret_cast<const unsigned char*>(part.data()),
                                 part.size(), job + got, queries, count);
      queried.append(reinterpret_cast<char*>(queries), count);
      asked += count;
    }
    got += FinishStatusRequests(split, job + got);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(job), got),
              "ABC\x10\x14\x01\x10\x04\x07\x10" "D\x10")
        << cut;
    EXPECT_EQ(queried, std::string("\x04\x01\x02", 3)) << cut;
  }
}

}  // namespace
