// ipptool -tv's report of a response, read by attribute: each attribute is a line
// "NAME (TYPE) = VALUE", in the order of the response; a set is one comma-separated value.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

struct IppLine {
  size_t at;  // where the attribute's line starts in the output
  std::string value;
};

// Every `name` in `output` from `from` on, in order.
inline std::vector<IppLine> IppLines(const std::string& output, const std::string& name,
                                     size_t from = 0) {
  std::vector<IppLine> lines;
  const std::string key = name + " (";
  for (size_t at = output.find(key, from); at != std::string::npos;
       at = output.find(key, at + 1)) {
    const bool ownName = at == 0 || output[at - 1] == ' ' || output[at - 1] == '\t' ||
                         output[at - 1] == '\n';
    const size_t end = output.find('\n', at);
    const size_t equals = output.find(") = ", at + key.size());
    if (!ownName || equals == std::string::npos || (end != std::string::npos && equals > end))
      continue;
    lines.push_back({at, output.substr(equals + 4, end == std::string::npos
                                                       ? std::string::npos
                                                       : end - equals - 4)});
  }
  return lines;
}

inline std::vector<std::string> IppValues(const std::string& output, const std::string& name,
                                          size_t from = 0) {
  std::vector<std::string> values;
  for (IppLine& line : IppLines(output, name, from)) values.push_back(std::move(line.value));
  return values;
}

// The first value of `name` from `from` on, "" when there is none.
inline std::string IppValue(const std::string& output, const std::string& name,
                            size_t from = 0) {
  const std::vector<IppLine> lines = IppLines(output, name, from);
  return lines.empty() ? "" : lines.front().value;
}

// The same as a number, 0 when there is none.
inline long IppInteger(const std::string& output, const std::string& name, size_t from = 0) {
  return atol(IppValue(output, name, from).c_str());
}

// Where the first `name` whose value is `value` exactly starts; std::string::npos for none.
inline size_t IppFind(const std::string& output, const std::string& name,
                      const std::string& value) {
  for (const IppLine& line : IppLines(output, name))
    if (line.value == value) return line.at;
  return std::string::npos;
}

inline bool IppHas(const std::string& output, const std::string& name, const std::string& value) {
  return IppFind(output, name, value) != std::string::npos;
}

// How many `name` attributes there are; with `value`, how many have it.
inline int IppCount(const std::string& output, const std::string& name) {
  return static_cast<int>(IppLines(output, name).size());
}
inline int IppCount(const std::string& output, const std::string& name, const std::string& value) {
  int count = 0;
  for (const IppLine& line : IppLines(output, name)) count += line.value == value;
  return count;
}
