// The real-time commands that printers act on wherever their bytes stand, spelled out one by one:
// how many a band's bytes spell, rows that spell each of them, and how many dots two pictures
// differ in. For the tests and the encoder's fuzz oracle.
#pragma once

#include <algorithm>
#include <string>
#include <vector>


// DLE EOT n (n 1-4, 7, 8), DLE ENQ n (0-2), DLE DC4 fn (1-8): the three bytes each starts with.
inline const std::vector<std::string>& RealTimeSequences() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> made;
    const auto add = [&](char second, std::initializer_list<int> ns) {
      for (int n : ns) made.push_back({'\x10', second, static_cast<char>(n)});
    };
    add('\x04', {1, 2, 3, 4, 7, 8});
    add('\x05', {0, 1, 2});
    add('\x14', {1, 2, 3, 4, 5, 6, 7, 8});
    return made;
  }();
  return all;
}

// How many sequences `data` spells, each counted where it starts; with `openEnd`, also the first
// two bytes of one at its very end, which the bytes after it could finish.
inline int RealTimeSequencesIn(const std::string& data, bool openEnd) {
  int found = 0;
  for (size_t at = 0; at + 2 <= data.size(); at++) {
    if (data[at] != '\x10') continue;
    const bool whole = at + 3 <= data.size();
    if (!whole && !openEnd) break;
    for (const std::string& sequence : RealTimeSequences())
      if (data.compare(at, whole ? 3 : 2, sequence, 0, whole ? 3 : 2) == 0) {
        found++;
        break;
      }
  }
  return found;
}

// The dots in which two pictures of rows differ; a row missing from one counts whole.
inline int DotsChanged(const std::vector<std::string>& printed,
                       const std::vector<std::string>& meant) {
  int changed = 0;
  for (size_t y = 0; y < std::max(printed.size(), meant.size()); y++) {
    const std::string a = y < printed.size() ? printed[y] : "",
                      b = y < meant.size() ? meant[y] : "";
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++)
      changed += __builtin_popcount(static_cast<unsigned char>(i < a.size() ? a[i] : 0) ^
                                    static_cast<unsigned char>(i < b.size() ? b[i] : 0));
  }
  return changed;
}

// Rows of the 576-dot head that spell each sequence within a row, and across a row's end after its
// first and after its second byte; white around them, but for a dot that keeps each row from
// being blank paper.
inline std::vector<std::string> RowsSpellingRealTimeCommands() {
  std::vector<std::string> rows;
  const auto row = [](const std::string& bytes, size_t at) {
    std::string made(72, '\0');
    made[at < 36 ? 60 : 10] = '\x5a';
    return made.replace(at, bytes.size(), bytes);
  };
  for (const std::string& sequence : RealTimeSequences()) {
    rows.push_back(row(sequence, 20));
    for (size_t split : {1, 2}) {
      rows.push_back(row(sequence.substr(0, split), 72 - split));
      rows.push_back(row(sequence.substr(split), 0));
    }
  }
  return rows;
}
