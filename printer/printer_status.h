// The printer's whole status as it answers DLE EOT 1 to 4, read one way for both front ends: what
// each bit means, which state reasons and messages show it, which states hold a job back, and the
// wait before a receipt's first byte.
#pragma once

#include <cstddef>

// The states that the four answers report, one bit each.
enum StatusCondition : unsigned {
  kOffline = 1u << 0,          // DLE EOT 1
  kDrawerOpen = 1u << 1,       // DLE EOT 1, the drawer's sensor on connector pin 3
  kCoverOpen = 1u << 2,        // DLE EOT 2
  kButtonFeed = 1u << 3,       // DLE EOT 2, paper being fed by the feed button
  kPaperEndStop = 1u << 4,     // DLE EOT 2, printing stopped at the paper's end
  kErrorStop = 1u << 5,        // DLE EOT 2, an error has stopped the printer
  kCutterError = 1u << 6,      // DLE EOT 3
  kUnrecoverable = 1u << 7,    // DLE EOT 3
  kAutoRecoverable = 1u << 8,  // DLE EOT 3, e.g. the head too hot
  kPaperNearEnd = 1u << 9,     // DLE EOT 4
  kPaperOut = 1u << 10,        // DLE EOT 4
};

// What the printer last said: `known` the states it has answered for, `holds` those of them
// that are so. Silence changes nothing: a state is what the printer last said of it.
struct PrinterStatus {
  unsigned known = 0;
  unsigned holds = 0;
};

inline constexpr unsigned kPaperConditions = kPaperNearEnd | kPaperOut;

// Every status byte has bits 1 and 4 set and bits 0 and 7 clear; a byte that has not is no answer.
inline bool IsStatusByte(unsigned char byte) { return (byte & 0x93) == 0x12; }

// The states that the answer `byte` to DLE EOT `query` reports; none for a byte that is not a
// status byte.
PrinterStatus StatusFromAnswer(unsigned char query, unsigned char byte);
// The answers to the whole question, DLE EOT 1, 2, 3, 4 in one write: four bytes, in that order;
// a printer that knows DLE EOT 4 alone answers it with one. Any other count tells nothing.
PrinterStatus StatusFromAnswers(const unsigned char* answers, size_t count);
// `last` with what `fresh` tells.
PrinterStatus StatusAfter(PrinterStatus last, PrinterStatus fresh);

// How a state shows: its printer-state-reasons keyword, its message, and whether a job waits
// while it holds. Standard keywords where IPP has one; vendor keywords otherwise.
struct StatusReason {
  unsigned conditions;  // any of them
  const char* keyword;
  const char* message;
  const char* waitsFor;  // a job's wait, once said; null: a job does not wait
  const char* cleared;   // once the state has gone and the job prints
};
inline constexpr StatusReason kStatusReasons[] = {
    {kPaperNearEnd, "media-low", "Paper near its end", nullptr, nullptr},
    {kPaperOut | kPaperEndStop, "media-empty", "Out of paper", "a new roll", "Paper loaded"},
    {kCoverOpen, "cover-open", "The cover is open", "it to be closed", "Cover closed"},
    {kCutterError, "cutter-error", "The cutter has failed", "it to be cleared", "Cutter cleared"},
    {kUnrecoverable, "unrecoverable-error", "The printer has an unrecoverable error",
     "it to be switched off and on", "Error cleared"},
    {kAutoRecoverable, "auto-recoverable-error", "The printer has an error that clears itself",
     "it to clear", "Error cleared"},
    {kButtonFeed, "feed-button-report", "Paper is being fed by the feed button",
     "the button to be let go", "Feed ended"},
    {kErrorStop, "other", "The printer has stopped on an error", "it to be cleared",
     "Error cleared"},
    {kOffline, "offline-report", "The printer is offline", "it to come online", "Printer online"},
    {kDrawerOpen, "cash-drawer-open-report", "The cash drawer is open", nullptr, nullptr},
};
inline constexpr size_t kStatusReasonCount = sizeof kStatusReasons / sizeof kStatusReasons[0];

// Whether the table's reason `index` shows for `status`. The printer goes offline for each of its
// stops and an error stop comes with its cause: those two show only when nothing else says why.
bool ReasonShows(const PrinterStatus& status, size_t index);
// Whether the reason's state is known, so that it can be said to be set or clear.
bool ReasonKnown(const PrinterStatus& status, size_t index);
// The first reason that holds a job back; -1 for a printer that may print.
int HoldingReason(const PrinterStatus& status);

// The roll's state, as the supply level and the paper messages have it.
enum class PaperState { Unknown, Present, NearEnd, Out };
PaperState PaperOf(const PrinterStatus& status);
// The roll's level as a supply, in percent; -1 unknown.
int PaperLevel(PaperState state);

// One policy for both front ends. Before every receipt the printer is asked the whole question and
// has kFirstAnswerSeconds to answer; while it may not print it is asked again about every second
// and has kAskAgainSeconds to answer. A printer that has not said it cannot print is printed to;
// one whose last answer said so keeps the job waiting until an answer says otherwise, or the job
// is cancelled.
inline constexpr double kFirstAnswerSeconds = 0.3;
inline constexpr double kAskAgainSeconds = 1.0;

// The front end's side of the wait.
struct StatusQuestions {
  void* context;
  // Drops what the printer said before, asks DLE EOT 1-4 and waits up to `seconds` for the four
  // answers; returns how many came, or -1 when the connection has gone.
  int (*ask)(void* context, double seconds, unsigned char answers[4]);
  bool (*cancelled)(void* context);
  // About a second, or less when the job is cancelled meanwhile.
  void (*pause)(void* context);
  // The status as the front end shows it; `waiting` while a job waits on it.
  void (*show)(void* context, const PrinterStatus& status, bool waiting);
  void (*log)(void* context, const char* message);
};

enum class StatusWait { Print, Canceled, LinkLost };
// Before a receipt's first byte: asks, shows the answer, and while the printer may not print says
// why, waits and asks again. Nothing may be printed unless it returns Print; a job cancelled
// during the first question to a ready printer is Print, its end the front end's. `status` holds what
// the printer last said, before and after.
StatusWait AwaitReadyPrinter(const StatusQuestions& questions, PrinterStatus& status);
