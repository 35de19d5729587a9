// How a receipt printer answers real-time status requests (DLE EOT n) seen in the bytes it is sent:
// one status byte each, with the fixed bits set, from a table of the states a printer can be in.
// For the test and bench printers.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

struct StatusScanner {
  unsigned char last[2] = {0, 0};  // the two bytes before the next, across reads
};

// The four answers of a printer with nothing wrong: DLE EOT 1 with the drawer's pin 3 high (shut,
// or no drawer), the others with their fixed bits alone.
inline constexpr unsigned char kReadyAnswers[4] = {0x16, 0x12, 0x12, 0x12};

// A state as the four answers show it: the bits it sets and clears in each, as an ESC/POS printer
// reports that state (the printer goes offline for each of its stops).
struct StateAnswer {
  const char* word;
  unsigned char set[4];
  unsigned char clear[4];
};
inline constexpr StateAnswer kStateAnswers[] = {
    {"ok", {}, {}},
    {"low", {0, 0, 0, 0x0C}, {}},
    {"out", {0x08, 0x20, 0, 0x6C}, {}},
    {"cover-open", {0x08, 0x04, 0, 0}, {}},
    {"cutter-error", {0x08, 0x40, 0x08, 0}, {}},
    {"unrecoverable", {0x08, 0x40, 0x20, 0}, {}},
    {"offline", {0x08, 0, 0, 0}, {}},
    {"drawer-open", {}, {0x04, 0, 0, 0}},
};

// What the printer answers: the four bytes, to every request (`all`), to DLE EOT 4 alone, or to
// none (`silent`).
struct PrinterState {
  unsigned char answers[4] = {kReadyAnswers[0], kReadyAnswers[1], kReadyAnswers[2],
                              kReadyAnswers[3]};
  bool silent = false;
  bool paperOnly = false;
};

// Writes one answer byte to `answers` (room for `length` bytes) for each DLE EOT 1..4 in `bytes`
// that `state` answers; returns how many.
inline size_t AnswerStatusRequests(StatusScanner& scanner, const unsigned char* bytes,
                                   size_t length, unsigned char* answers,
                                   const PrinterState& state = {}) {
  size_t count = 0;
  for (size_t i = 0; i < length; i++) {
    const unsigned char n = bytes[i];
    if (scanner.last[0] == 0x10 && scanner.last[1] == 0x04 && n >= 1 && n <= 4 && !state.silent &&
        (!state.paperOnly || n == 4))
      answers[count++] = state.answers[n - 1];
    scanner.last[0] = scanner.last[1];
    scanner.last[1] = n;
  }
  return count;
}

// The state that the file FOLDER/status names, words from kStateAnswers separated by spaces
// ("out drawer-open"), and "paper-only" for a printer that answers DLE EOT 4 alone; "silent" or
// no file: a printer that does not answer.
inline PrinterState ReadPrinterState(const std::string& folder) {
  std::ifstream in(folder + "/status");
  PrinterState state;
  state.silent = true;
  for (std::string word; in >> word;) {
    state.silent = state.silent && word == "silent";
    if (word == "paper-only") state.paperOnly = true;
    for (const StateAnswer& answer : kStateAnswers) {
      if (word != answer.word) continue;
      for (int n = 0; n < 4; n++)
        state.answers[n] = (state.answers[n] | answer.set[n]) & ~answer.clear[n];
    }
  }
  return state;
}
