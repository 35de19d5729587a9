// Runs a built filter as a child process, the way the CUPS scheduler does, and collects what it
// wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"

enum class BackChannel { Closed, DevNull, Pipe };

struct FilterCall {
  std::string program{};            // a filter in the build's bin folder
  std::string options{};            // argument 5
  std::string jobFile{};            // argument 6
  std::string copies = "1";         // argument 4
  std::string standardInput{};      // a file for descriptor 0 instead of /dev/null
  std::vector<std::string> argv{};  // when set, the whole argument vector instead of the above
  BackChannel backChannel = BackChannel::DevNull;
  int backChannelFd = -1;              // with Pipe: the read end that becomes descriptor 3
  bool printerGone = false;            // the printer stream is a pipe whose reader has closed
  bool printerClosed = false;          // descriptor 1 is not open at all
  bool printerStalled = false;         // the printer stream is never read until ClosePrinterStream
  std::vector<std::string> wrapper{};  // runs the filter under this command, e.g. valgrind
  std::vector<std::string> environment{};  // NAME=value; PPD is unset unless given here
};

struct FilterResult {
  std::string printer;   // bytes on the printer stream
  std::string messages;  // the message channel
  int exitStatus = -1;   // -1 when the filter did not exit normally
  int termSignal = 0;    // the signal that ended it, if one did
  bool hung = false;     // still running after the guard time; killed
  long peakKiB = 0;      // the filter's peak resident memory, once it exited
};

class RunningFilter {
 public:
  explicit RunningFilter(const FilterCall& call);
  ~RunningFilter();
  RunningFilter(const RunningFilter&) = delete;
  RunningFilter& operator=(const RunningFilter&) = delete;

  pid_t pid() const { return pid_; }
  // Read until the printer stream holds `count` bytes, or the message channel holds `text`.
  bool AwaitPrinterBytes(size_t count);
  bool AwaitMessage(const std::string& text);
  // Wait until the filter sits in system call `number`, with `fdPath` as its first argument's file
  // when given.
  bool AwaitSyscall(const std::vector<long>& numbers, const std::string& fdPath = "");
  void ClosePrinterStream();   // the printer goes away
  void ResumePrinterStream();  // a stalled printer starts taking bytes again
  FilterResult Finish();       // everything up to the filter's exit

 private:
  bool Pump(int timeoutMs);  // reads what is there; false once both channels are at their end
  bool InSyscall(const std::vector<long>& numbers, const std::string& fdPath) const;
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool stalled_ = false;
  FilterResult result_;
};

FilterResult RunFilter(const FilterCall& call);
// The same with `jobBytes` as the job file.
FilterResult RunFilterOn(const std::string& jobBytes, FilterCall call);

// Polls `done` until it holds; false once `guard` has passed. The bound that keeps a test from
// hanging.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::seconds guard = std::chrono::seconds(10));

// Waits until a pipe or FIFO holds no unread byte: its reader has taken everything.
bool AwaitPipeEmpty(int fd);

// The printer's side of a back channel: the filter reads `read` as descriptor 3, the test writes
// the printer's answers to `write`.
struct PrinterBackChannel {
  int read = -1, write = -1;
  PrinterBackChannel();
  ~PrinterBackChannel();
  PrinterBackChannel(const PrinterBackChannel&) = delete;
  PrinterBackChannel& operator=(const PrinterBackChannel&) = delete;
  bool Answer(const std::string& bytes) const;
  int Pending() const;  // bytes the filter has not read
};

// A file, or a FIFO, in a fresh folder of its own that goes away with it.
class TempPath {
 public:
  TempPath();
  ~TempPath();
  const std::string& path() const { return path_; }
  void Write(const std::string& bytes) const;
  void WriteGzip(const std::string& bytes) const;
  void MakeFifo() const;

 private:
  std::string dir_, path_;
};

