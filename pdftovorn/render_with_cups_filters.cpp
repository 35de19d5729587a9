// A cups-filters program as a child process: its standard output a pipe to this filter.
#include "render_with_cups_filters.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef CUPS_SERVERBIN_DEFAULT
#define CUPS_SERVERBIN_DEFAULT "/usr/lib/cups"
#endif

bool StartRenderer(const char* name, char* const argv[], const char* gsOptions, int input,
                   Renderer& renderer) {
  const char* serverBin = getenv("CUPS_SERVERBIN");
  char path[1024];
  snprintf(path, sizeof path, "%s/filter/%s", serverBin ? serverBin : CUPS_SERVERBIN_DEFAULT, name);
  // Built before the fork: the child only sets it and runs the renderer.
  const char* before = getenv("GS_OPTIONS");
  // The child's GS_OPTIONS: what the environment already holds, a space, then `gsOptions`, so "-q"
  // becomes "-q -dcupsRasterVersion=2".
  char options[2048];
  if (gsOptions != nullptr)
    snprintf(options, sizeof options, "%s%s%s", before ? before : "", before ? " " : "",
             gsOptions);
  int ends[2];
  if (pipe(ends) != 0) {
    fprintf(stderr, "ERROR: Unable to start %s: %s\n", name, strerror(errno));
    if (input >= 0) close(input);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (input >= 0) {
      dup2(input, 0);
      close(input);
    }
    dup2(ends[1], 1);
    // With its own copy of the read end open, the child would get no broken pipe when this filter
    // stops reading.
    close(ends[0]);
    close(ends[1]);
    if (gsOptions != nullptr) setenv("GS_OPTIONS", options, 1);
    execv(path, argv);
    fprintf(stderr, "ERROR: Unable to run %s: %s\n", path, strerror(errno));
    // _exit leaves the stdio buffers copied from the parent unflushed; the nonzero status makes
    // AwaitRenderer return false.
    _exit(127);
  }
  // While the parent held a write end, reading the child's output would never reach its end.
  close(ends[1]);
  if (input >= 0) close(input);
  if (pid < 0) {
    fprintf(stderr, "ERROR: Unable to start %s: %s\n", name, strerror(errno));
    close(ends[0]);
    return false;
  }
  renderer = {pid, ends[0]};
  return true;
}

bool AwaitRenderer(Renderer& renderer, bool stop) {
  // Closed before the wait: a child blocked on a full pipe then fails its write instead of keeping
  // waitpid waiting forever.
  if (renderer.output >= 0) close(renderer.output);
  if (stop) kill(renderer.pid, SIGTERM);
  int status = 0;
  while (waitpid(renderer.pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A child ended by a signal, SIGTERM from here included, counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
