// The state file read once before PAPPL reads it: processing jobs become pending.
#include "requeue_on_load.h"

#include <cstdio>
#include <string>

namespace {

// A "Job" line's state=5 (processing) becomes state=3 (pending); quoted values are left alone.
bool RequeueJobLine(std::string& line) {
  if (line.rfind("Job ", 0) != 0) return false;
  char quote = 0;
  for (size_t at = 4; at < line.size(); at++) {
    const char c = line[at];
    if (quote) {
      if (c == '\\')
        at++;
      else if (c == quote)
        quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (line[at - 1] == ' ' && line.compare(at, 7, "state=5") == 0 &&
               (at + 7 == line.size() || line[at + 7] == ' ')) {
      line[at + 6] = '3';
      return true;
    }
  }
  return false;
}

}  // namespace

void LoadState(pappl_system_t* system, const char* path) {
  FILE* in = fopen(path, "r");
  if (in != nullptr) {
    std::string text, line;
    bool changed = false;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, in) != nullptr) {
      line += buffer;
      if (line.back() != '\n' && !feof(in)) continue;
      changed |= RequeueJobLine(line);
      text += line;
      line.clear();
    }
    fclose(in);
    const std::string part = std::string(path) + ".part";
    FILE* out = changed ? fopen(part.c_str(), "w") : nullptr;
    if (out != nullptr) {
      const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
      if (fclose(out) == 0 && written) rename(part.c_str(), path);
    }
  }
  papplSystemLoadState(system, path);
}
