// Shell commands, files and the programs a test starts (the fake printers among them), for the tests
// that drive system tools (cupsd, lp, cpack, lintian, ipptool).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filter_runner.h"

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

// What a tool that reads a file back (zbarimg, tesseract) writes on standard output, its messages
// on standard error left out, without the blank lines it ends with.
inline std::string ReadBackWith(const std::string& command) {
  std::string text;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
  return text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::filesystem::path MakeTempDir(const char* name) {
  std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
  return mkdtemp(pattern.data());
}

// The whole status question, DLE EOT 1, 2, 3 and 4 in one write, that both front ends ask before
// every receipt and that ReportStatus sends.
inline const std::string kStatusQuestion("\x10\x04\x01\x10\x04\x02\x10\x04\x03\x10\x04\x04", 12);

// The state that the fake printers answer from, FOLDER/status: words of tools/status_answers.h
// ("ok", "low", "out", "cover-open", "cutter-error", "offline", "drawer-open", "silent", ...),
// replaced whole so that a printer never reads half of it.
inline void WritePrinterState(const std::filesystem::path& folder, const std::string& state) {
  std::ofstream(folder / "status.part") << state << "\n";
  std::filesystem::rename(folder / "status.part", folder / "status");
}

// A program of the test's own, its output and errors appended to `log`.
inline pid_t Spawn(const std::vector<std::string>& words, const std::filesystem::path& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(10))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// A fake printer program (fake-network-printer, fake-serial-printer) on `folder`, with the paper
// "ok" and its output in FOLDER.log: true once it has written the file `ready` there.
inline bool StartFakePrinter(const std::string& program, const std::filesystem::path& folder,
                             const char* ready, pid_t& pid) {
  std::filesystem::create_directories(folder);
  WritePrinterState(folder, "ok");
  pid = Spawn({program, folder}, folder.string() + ".log");
  return WaitUntil([&] { return std::filesystem::exists(folder / ready); });
}

// cupstestppd on the PPD of a tree that the driver was installed into, with its filters there.
inline Command TestInstalledPpd(const std::filesystem::path& root) {
  const std::filesystem::path models = root / std::filesystem::path(MODEL_DIR).relative_path();
  std::string ppds;
  for (const char* ppd : {"vorn.ppd", "vorn-58mm.ppd", "vorn-80mm-180dpi.ppd",
                          "generic-escpos-58mm.ppd", "generic-escpos-80mm.ppd",
                          "generic-escpos-80mm-180dpi.ppd"})
    ppds += " " + Quote(models / ppd);
  return Shell("cupstestppd -W all -R " + Quote(root) + ppds);  // warnings fail it too
}
