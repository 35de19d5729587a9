// The status bytes' meanings, the reasons they show as, and the wait before a receipt.
#include "printer_status.h"

#include <cstdio>

namespace {

// One bit of an answer: DLE EOT `query`'s bit `mask` says `condition` when it is set, or when it
// is clear for `whenClear`.
struct StatusBit {
  unsigned char query;
  unsigned char mask;
  unsigned condition;
  bool whenClear;
};

// A drawer's switch pulls pin 3 low while the drawer is open; with no drawer on the port the pin
// stays high, so that a printer without one reads shut.
constexpr StatusBit kStatusBits[] = {
    {1, 0x04, kDrawerOpen, true},   {1, 0x08, kOffline, false},
    {2, 0x04, kCoverOpen, false},   {2, 0x08, kButtonFeed, false},
    {2, 0x20, kPaperEndStop, false}, {2, 0x40, kErrorStop, false},
    {3, 0x08, kCutterError, false}, {3, 0x20, kUnrecoverable, false},
    {3, 0x40, kAutoRecoverable, false}, {4, 0x0C, kPaperNearEnd, false},
    {4, 0x60, kPaperOut, false},
};

// The causes that an offline printer or an error stop shows instead.
constexpr unsigned kStopCauses = kPaperOut | kPaperEndStop | kCoverOpen | kButtonFeed |
                                 kCutterError | kUnrecoverable | kAutoRecoverable;

// PAPPL-style "%s" logging needs no more than a reason's words.
constexpr size_t kMessageSize = 160;

}  // namespace

PrinterStatus StatusFromAnswer(unsigned char query, unsigned char byte) {
  PrinterStatus status;
  if (!IsStatusByte(byte)) return status;
  for (const StatusBit& bit : kStatusBits) {
    if (bit.query != query) continue;
    status.known |= bit.condition;
    if (((byte & bit.mask) != 0) != bit.whenClear) status.holds |= bit.condition;
  }
  return status;
}

PrinterStatus StatusFromAnswers(const unsigned char* answers, size_t count) {
  if (count == 1) return StatusFromAnswer(4, answers[0]);
  PrinterStatus status;
  if (count != 4) return status;
  for (unsigned char query = 1; query <= 4; query++) {
    const PrinterStatus one = StatusFromAnswer(query, answers[query - 1]);
    if (one.known == 0) return PrinterStatus{};  // one byte astray: none of them is sure
    status = StatusAfter(status, one);
  }
  return status;
}

PrinterStatus StatusAfter(PrinterStatus last, PrinterStatus fresh) {
  return {last.known | fresh.known, (last.holds & ~fresh.known) | fresh.holds};
}

bool ReasonShows(const PrinterStatus& status, size_t index) {
  const StatusReason& reason = kStatusReasons[index];
  if ((status.holds & reason.conditions) == 0) return false;
  if (reason.conditions == kOffline) return (status.holds & (kStopCauses | kErrorStop)) == 0;
  if (reason.conditions == kErrorStop) return (status.holds & kStopCauses) == 0;
  if (reason.conditions == kPaperNearEnd) return (status.holds & kPaperOut) == 0;
  return true;
}

bool ReasonKnown(const PrinterStatus& status, size_t index) {
  return (status.known & kStatusReasons[index].conditions) != 0;
}

int HoldingReason(const PrinterStatus& status) {
  for (size_t i = 0; i < kStatusReasonCount; i++)
    if (kStatusReasons[i].waitsFor != nullptr && ReasonShows(status, i)) return static_cast<int>(i);
  return -1;
}

PaperState PaperOf(const PrinterStatus& status) {
  if ((status.known & kPaperConditions) == 0) return PaperState::Unknown;
  if (status.holds & kPaperOut) return PaperState::Out;
  return (status.holds & kPaperNearEnd) ? PaperState::NearEnd : PaperState::Present;
}

int PaperLevel(PaperState state) {
  switch (state) {
    case PaperState::Unknown:
      return -1;
    case PaperState::Out:
      return 0;
    case PaperState::NearEnd:
      return 10;
    default:
      return 100;
  }
}

namespace {

// One question: false when the connection has gone. Silence keeps what the printer last said.
bool Ask(const StatusQuestions& questions, double seconds, PrinterStatus& status) {
  unsigned char answers[4] = {};
  const int got = questions.ask(questions.context, seconds, answers);
  if (got < 0) return false;
  status = StatusAfter(status, StatusFromAnswers(answers, static_cast<size_t>(got)));
  return true;
}

void LogWait(const StatusQuestions& questions, int reason) {
  char message[kMessageSize];
  snprintf(message, sizeof message, "%s (%s), waiting for %s", kStatusReasons[reason].message,
           kStatusReasons[reason].keyword, kStatusReasons[reason].waitsFor);
  questions.log(questions.context, message);
}

}  // namespace

StatusWait AwaitReadyPrinter(const StatusQuestions& questions, PrinterStatus& status) {
  if (!Ask(questions, kFirstAnswerSeconds, status)) return StatusWait::LinkLost;
  int reason = HoldingReason(status);
  questions.show(questions.context, status, reason >= 0);
  if (reason < 0) return StatusWait::Print;  // a cancel meanwhile is the printing's to end
  if (questions.cancelled(questions.context)) return StatusWait::Canceled;
  LogWait(questions, reason);
  for (;;) {
    questions.pause(questions.context);
    if (questions.cancelled(questions.context)) return StatusWait::Canceled;
    if (!Ask(questions, kAskAgainSeconds, status)) return StatusWait::LinkLost;
    if (questions.cancelled(questions.context)) return StatusWait::Canceled;
    const int now = HoldingReason(status);
    questions.show(questions.context, status, now >= 0);
    if (now < 0) {
      char message[kMessageSize];
      snprintf(message, sizeof message, "%s, printing", kStatusReasons[reason].cleared);
      questions.log(questions.context, message);
      return StatusWait::Print;
    }
    if (now != reason) LogWait(questions, now);
    reason = now;
  }
}
