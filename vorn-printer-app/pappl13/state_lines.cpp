// Values read from the state file's lines.
#include "state_lines.h"

bool FindStateValue(const std::string& line, const char* name, std::string& value, size_t& at) {
  const std::string key = std::string(" ") + name + "=";
  char quote = 0;
  for (size_t i = 0; i < line.size(); i++) {
    const char c = line[i];
    if (quote) {
      if (c == '\\')
        i++;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    if (line.compare(i, key.size(), key) != 0) continue;
    at = i + key.size();
    const bool quoted = at < line.size() && line[at] == '"';
    if (quoted) at++;
    // A quoted value ends at its closing quote, past the backslashed ones inside.
    size_t end = at;
    if (quoted) {
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    } else {
      end = line.find_first_of(" \n", at);
    }
    value = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return true;
  }
  return false;
}
