// The state file and the stop, around PAPPL's own loading, saving and main loop.
#include "server_state.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "print_job.h"

namespace {

volatile sig_atomic_t stopAsked = 0;

struct Stop {
  std::string state, socket;
  time_t since = 0;
  bool handlersInstalled = false;
};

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

void AskToStop(int) { stopAsked = 1; }

bool CheckStop(pappl_system_t* system, void* data) {
  auto* stop = static_cast<Stop*>(data);
  if (!stop->handlersInstalled) {  // PAPPL's own, installed as its loop starts, would wait a minute
    signal(SIGTERM, AskToStop);
    signal(SIGINT, AskToStop);
    stop->handlersInstalled = true;
  }
  if (!stopAsked && !papplSystemIsShutdown(system)) return true;
  if (stop->since == 0) {
    stop->since = time(nullptr);
    papplLog(system, PAPPL_LOGLEVEL_INFO, "Stopping: queued jobs are kept for the next start.");
  }
  if (JobsPrinting() > 0 && time(nullptr) - stop->since < kStopWaitSeconds) return true;
  papplSystemSaveState(system, stop->state.c_str());
  unlink(stop->socket.c_str());
  _exit(0);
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

void StopQuickly(pappl_system_t* system, const char* statePath, const char* socketPath) {
  static Stop stop;
  stop.state = statePath;
  stop.socket = socketPath;
  // Until the loop's first turn puts the app's handler in PAPPL's place, the signals are blocked
  // in the threads started from here on and taken by one of the app's own.
  static sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::thread([] {
    int signal;
    if (sigwait(&stopSignals, &signal) == 0) stopAsked = 1;
  }).detach();
  papplSystemAddTimerCallback(system, time(nullptr), 1, CheckStop, &stop);
}
