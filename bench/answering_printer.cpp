// answering-printer: runs a filter with a printer behind it that answers each status request on
// the back channel at once, as a receipt printer does; the printer bytes themselves are dropped.
//   answering-printer FILTER ARG...
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "status_answers.h"

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  int printer[2], back[2];
  if (pipe(printer) != 0 || pipe(back) != 0) return 2;
  signal(SIGPIPE, SIG_IGN);
  const pid_t child = fork();
  if (child == 0) {
    dup2(printer[1], 1);
    dup2(back[0], 3);
    close(printer[0]);
    close(printer[1]);
    close(back[1]);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  close(printer[1]);
  close(back[0]);
  StatusScanner scanner;
  unsigned char bytes[4096], answers[sizeof bytes];
  ssize_t n;
  while ((n = read(printer[0], bytes, sizeof bytes)) > 0)
    if (const size_t count = AnswerStatusRequests(scanner, bytes, n, answers))
      write(back[1], answers, count);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
