// How a receipt printer answers real-time status requests (DLE EOT n) seen in the bytes it is sent:
// one status byte each, with the fixed bits set and nothing wrong. For the test and bench printers.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

struct StatusScanner {
  unsigned char last[2] = {0, 0};  // the two bytes before the next, across reads
};

// Writes one answer byte to `answers` (room for `length` bytes) for each DLE EOT 1..4 in
// `bytes`; returns how many.
inline size_t AnswerStatusRequests(StatusScanner& scanner, const unsigned char* bytes,
                                   size_t length, unsigned char* answers) {
  size_t count = 0;
  for (size_t i = 0; i < length; i++) {
    const unsigned char n = bytes[i];
    if (scanner.last[0] == 0x10 && scanner.last[1] == 0x04 && n >= 1 && n <= 4)
      answers[count++] = n == 1 ? 0x16 : 0x12;
    scanner.last[0] = scanner.last[1];
    scanner.last[1] = n;
  }
  return count;
}

// The answer for the paper state that the file FOLDER/paper names: "ok", "low" or "out";
// `silent` for "silent" or no file, a printer that does not answer.
inline unsigned char PaperAnswer(const std::string& folder, bool& silent) {
  std::ifstream in(folder + "/paper");
  std::string state;
  in >> state;
  silent = state.empty() || state == "silent";
  if (state == "low") return 0x12 | 0x0C;
  if (state == "out") return 0x12 | 0x0C | 0x60;
  return 0x12;
}
