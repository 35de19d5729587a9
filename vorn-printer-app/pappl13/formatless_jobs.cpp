// The state file's job lines without a format, mended before PAPPL reads them.
#include "formatless_jobs.h"

#include <fstream>
#include <sstream>
#include <string>

#include "whole_state.h"

namespace {

// Whether a job line names its format: PAPPL writes every value quoted, so that the key is found
// outside the quotes only.
bool NamesFormat(const std::string& line) {
  bool quoted = false;
  for (size_t at = 0; at < line.size(); at++) {
    if (quoted && line[at] == '\\')
      at++;
    else if (line[at] == '"')
      quoted = !quoted;
    else if (!quoted && line.compare(at, 8, " format=") == 0)
      return true;
  }
  return false;
}

}  // namespace

void GiveFormatlessJobsAFormat(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::ostringstream mended;
  std::string line;
  bool changed = false;
  while (std::getline(in, line)) {
    if (line.rfind("Job ", 0) == 0 && !NamesFormat(line)) {
      line += " format=\"application/octet-stream\"";
      changed = true;
    }
    mended << line << '\n';
  }
  in.close();
  if (!changed) return;
  // A whole file or none, the owner's alone, as every save of the state.
  const std::string text = mended.str();
  ReplaceWhole(
      path,
      [](const char* part, void* data) {
        const auto* bytes = static_cast<const std::string*>(data);
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << *bytes;
        out.close();
        return static_cast<bool>(out);
      },
      const_cast<std::string*>(&text));
}
