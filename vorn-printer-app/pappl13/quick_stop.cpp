// The app's own stop in PAPPL's main loop: its signal handlers in PAPPL's place, and a timer that
// ends the process.
#include "quick_stop.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <string>
#include <thread>

#include "whole_state.h"

namespace {

volatile sig_atomic_t stopAsked = 0;

struct Stop {
  std::string socket;
  time_t since = 0;
  int (*jobsPrinting)() = nullptr;
  bool handlersInstalled = false;
};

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
  if (stop->jobsPrinting() > 0 && time(nullptr) - stop->since < kStopWaitSeconds) return true;
  SaveStateWhole(system, nullptr);
  unlink(stop->socket.c_str());
  _exit(0);
}

}  // namespace

void StopQuickly(pappl_system_t* system, const char* socketPath, int (*jobsPrinting)()) {
  static Stop stop;
  stop.socket = socketPath;
  stop.jobsPrinting = jobsPrinting;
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

