// The state file's job lines without a format, mended before PAPPL reads them.
#include "formatless_jobs.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
  // A whole file or none: the old one stays until the mended one is written.
  const std::string part = std::string(path) + ".formats";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  out << mended.str();
  out.close();
  if (out)
    rename(part.c_str(), path);
  else
    remove(part.c_str());
}
