// Shell commands and files for the tests that drive system tools (cupsd, lp, cpack, lintian).
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct Command {
  std::string output;  // standard output and standard error together
  int status;
};

inline Command Shell(const std::string& command) {
  Command result{"", -1};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::filesystem::path MakeTempDir(const char* name) {
  std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
  return mkdtemp(pattern.data());
}

// The paper state that the fake printers answer with, FOLDER/paper: "ok", "low", "out" or "silent",
// replaced whole so that a printer never reads half of it.
inline void WritePaperState(const std::filesystem::path& folder, const std::string& state) {
  std::ofstream(folder / "paper.part") << state << "\n";
  std::filesystem::rename(folder / "paper.part", folder / "paper");
}

// cupstestppd on the PPD of a tree that the driver was installed into, with its filters there.
inline Command TestInstalledPpd(const std::filesystem::path& root) {
  const std::filesystem::path models = root / std::filesystem::path(MODEL_DIR).relative_path();
  std::string ppds;
  for (const char* ppd : {"vorn.ppd", "vorn-58mm.ppd", "vorn-80mm-180dpi.ppd"})
    ppds += " " + Quote(models / ppd);
  return Shell("cupstestppd -W all -R " + Quote(root) + ppds);  // warnings fail it too
}
