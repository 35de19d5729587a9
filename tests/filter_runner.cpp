// Runs a built filter as a child process, the way the CUPS scheduler does, and collects what it
// wrote.
#include "filter_runner.h"

#include <cups/file.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// The source descriptor stays open after the copy; close_range in ExecFilter drops it later.
void MoveTo(int from, int to) {
  if (from == to) return;
  dup2(from, to);
}

// Runs in the forked child and never returns: it either becomes the filter or leaves with status
// 127, which Finish reports as the exit status.
[[noreturn]] void ExecFilter(const FilterCall& call, int out, int err, int back) {
  // Raise the sources above the standard descriptors first, so that no dup2 clobbers another.
  const int high = 100;
  out = fcntl(out, F_DUPFD, high);
  err = fcntl(err, F_DUPFD, high);
  if (back >= 0) back = fcntl(back, F_DUPFD, high);
  const int null = fcntl(open("/dev/null", O_RDWR), F_DUPFD, high);
  MoveTo(call.standardInput.empty()
             ? null
             : fcntl(open(call.standardInput.c_str(), O_RDONLY), F_DUPFD, high),
         0);
  if (call.printerClosed)
    close(1);
  else
    MoveTo(out, 1);
  MoveTo(err, 2);
  if (call.backChannel == BackChannel::Closed)
    close(3);
  else
    MoveTo(call.backChannel == BackChannel::Pipe ? back : null, 3);
  // Drops the raised copies and every pipe end inherited from the test. If the filter kept the
  // read end of its own printer pipe, closing that end in the test would never break the pipe.
  close(4);
  close_range(5, ~0U, 0);
  // The constructor ignores SIGPIPE in the test process, and an ignored signal stays ignored
  // across exec, so the default must be restored here.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  // Must come before the putenv loop, or a PPD given by the call would be removed again.
  unsetenv("PPD");
  std::vector<std::string> environment = call.environment;
  // putenv keeps the pointer rather than a copy, so these strings must stay alive until the exec.
  for (std::string& variable : environment) putenv(variable.data());

  std::vector<std::string> args = call.argv;
  if (args.empty())
    args = {"receipt", "42", "alice", "receipt.txt", call.copies, call.options, call.jobFile};
  // CUPS puts the queue's name in argument 0; under a wrapper the program goes there instead.
  const std::string program = std::string(FILTER_BIN_DIR) + "/" + call.program;
  // With wrapper {"valgrind", "-q"} the words become valgrind, -q, the program's path, then
  // arguments 1 to 6. Without one, argument 0 stays "receipt" and the path goes only to execvp.
  std::vector<std::string> words = call.wrapper;
  if (!words.empty()) args[0] = program;
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once words is complete, since growing the vector could move its
  // strings.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(call.wrapper.empty() ? program.c_str() : call.wrapper[0].c_str(), argv.data());
  _exit(127);
}

}  // namespace

RunningFilter::RunningFilter(const FilterCall& call) {
  signal(SIGPIPE, SIG_IGN);  // a filter may rightly leave before reading all that a test sends
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) abort();
  pid_ = fork();
  if (pid_ == 0) ExecFilter(call, out[1], err[1], call.backChannelFd);
  // While the parent held a write end, read would never report the end of the stream and Finish
  // would wait out its guard time.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  stalled_ = call.printerStalled;
  if (call.printerGone || call.printerClosed) ClosePrinterStream();
}

// May be called repeatedly. The -1 tells Pump that this channel has ended, and clearing stalled_
// leaves out_ alone to decide that.
void RunningFilter::ClosePrinterStream() {
  if (out_ >= 0) close(out_);
  out_ = -1;
  stalled_ = false;
}

void RunningFilter::ResumePrinterStream() { stalled_ = false; }

RunningFilter::~RunningFilter() {
  // Finish sets pid_ to -1, so this applies only to a test that left early, for instance on a
  // failed ASSERT.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

// Does one round of reading. True means only that a channel is still open, so a timeout or an
// interrupted poll also returns true and callers simply try again.
bool RunningFilter::Pump(int timeoutMs) {
  // poll skips negative descriptors, which covers both a closed channel and a stalled printer.
  pollfd fds[2] = {{stalled_ ? -1 : out_, POLLIN, 0}, {err_, POLLIN, 0}};
  std::string* sinks[2] = {&result_.printer, &result_.messages};
  if ((out_ < 0 || stalled_) && err_ < 0) return false;
  if (poll(fds, 2, timeoutMs) <= 0) return true;
  for (int i = 0; i < 2; i++) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      sinks[i]->append(buffer, n);
    } else {
      // End of stream and a read error are treated alike: the channel is finished.
      close(fds[i].fd);
      (i == 0 ? out_ : err_) = -1;
    }
  }
  return true;
}

bool RunningFilter::AwaitPrinterBytes(size_t count) {
  // Also stops when both channels end, so a filter that exits after one byte fails a wait for two
  // at once instead of after the guard time. The count is therefore checked again below.
  WaitUntil([&] { return result_.printer.size() >= count || !Pump(50); });
  return result_.printer.size() >= count;
}

bool RunningFilter::AwaitMessage(const std::string& text) {
  const auto found = [&] { return result_.messages.find(text) != std::string::npos; };
  WaitUntil([&] { return found() || !Pump(50); });
  return found();
}

// Reads the kernel's line for the process, such as "1 0x1 ...": call number 1, first argument 0x1,
// hence the link /proc/PID/fd/1. Passing fdPath makes sense only for calls whose first argument is
// a descriptor.
bool RunningFilter::InSyscall(const std::vector<long>& numbers, const std::string& fdPath) const {
  const std::string proc = "/proc/" + std::to_string(pid_);
  std::ifstream in(proc + "/syscall");
  long number = -1;
  std::string firstArg;
  if (!(in >> number >> firstArg)) return false;  // "running": in no system call
  if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) return false;
  if (fdPath.empty()) return true;
  // readlink adds no terminator; the zeroed array and the spared last byte supply it.
  char target[4096] = {};
  const std::string link = proc + "/fd/" + std::to_string(std::stol(firstArg, nullptr, 16));
  return readlink(link.c_str(), target, sizeof target - 1) > 0 && fdPath == target;
}

bool RunningFilter::AwaitSyscall(const std::vector<long>& numbers, const std::string& fdPath) {
  return WaitUntil([&] {
    // Keeps draining the output so that a full pipe cannot block the filter short of the awaited
    // call. A stalled printer stream is left unread.
    Pump(0);
    return InSyscall(numbers, fdPath);
  });
}

FilterResult RunningFilter::Finish() {
  int status = 0;
  rusage usage{};
  // The order matters: the process is reaped only after both channels have ended, so no output is
  // lost. A stalled printer stream counts as ended, and its unread bytes never reach the result.
  const bool exited =
      WaitUntil([&] { return !Pump(50) && wait4(pid_, &status, WNOHANG, &usage) == pid_; });
  result_.peakKiB = usage.ru_maxrss;
  if (!exited) {
    // exitStatus and termSignal keep their defaults here; the SIGKILL is the runner's own and is
    // not reported.
    result_.hung = true;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  } else if (WIFEXITED(status)) {
    result_.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result_.termSignal = WTERMSIG(status);
  }
  // The process is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  return result_;
}

FilterResult RunFilter(const FilterCall& call) { return RunningFilter(call).Finish(); }

// The job file outlives the run because RunFilter returns only after the filter has ended. If argv
// is set, jobFile is not used.
FilterResult RunFilterOn(const std::string& jobBytes, FilterCall call) {
  TempPath job;
  job.Write(jobBytes);
  call.jobFile = job.path();
  return RunFilter(call);
}

// A failing ioctl counts as not empty, so a bad descriptor waits out the guard and gives false.
bool AwaitPipeEmpty(int fd) {
  int pending = -1;
  return WaitUntil([&] { return ioctl(fd, FIONREAD, &pending) == 0 && pending == 0; });
}

// Calls done at least once and checks the deadline only between calls, so a slow done can overrun
// the guard.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TempPath::TempPath() {
  // mkdtemp fills in the X characters in place, so this must be a writable array.
  char pattern[] = "/tmp/vorn-test-XXXXXX";
  dir_ = mkdtemp(pattern);
  path_ = dir_ + "/job";
}

TempPath::~TempPath() {
  unlink(path_.c_str());
  rmdir(dir_.c_str());
}

void TempPath::Write(const std::string& bytes) const {
  // The temporary stream closes at the end of the statement, so the bytes are written out before a
  // filter starts.
  std::ofstream(path_, std::ios::binary) << bytes;
}

void TempPath::WriteGzip(const std::string& bytes) const {
  cups_file_t* file = cupsFileOpen(path_.c_str(), "w9");
  cupsFileWrite(file, bytes.data(), bytes.size());
  cupsFileClose(file);
}

void TempPath::MakeFifo() const { mkfifo(path_.c_str(), 0600); }

PrinterBackChannel::PrinterBackChannel() {
  int fds[2];
  if (pipe(fds) == 0) read = fds[0], write = fds[1];
}

PrinterBackChannel::~PrinterBackChannel() {
  close(read);
  close(write);
}

bool PrinterBackChannel::Answer(const std::string& bytes) const {
  // The member named write hides the system call, hence the leading colons. A partial write counts
  // as failure.
  return ::write(write, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

int PrinterBackChannel::Pending() const {
  // Stays -1 if the ioctl fails, which keeps failure distinct from an empty pipe.
  int n = -1;
  ioctl(read, FIONREAD, &n);
  return n;
}
