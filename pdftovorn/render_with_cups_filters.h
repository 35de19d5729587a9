// cups-filters' programs run as this filter's children, the last one's raster read back through a
// pipe.
#pragma once

#include <sys/types.h>

struct Renderer {
  pid_t pid;
  int output;  // the read end of the child's standard output; -1 once given to another child
};

// Starts SERVERBIN/filter/`name` with the filter arguments `argv` and this filter's environment,
// plus `gsOptions` for Ghostscript (nullptr: none) and `input` as its standard input (-1: this
// filter's own; the parent's copy is closed); false, with the reason logged, when it cannot start.
bool StartRenderer(const char* name, char* const argv[], const char* gsOptions, int input,
                   Renderer& renderer);
// Closes the pipe, ends a child that is still running (a cancel, or a filter that stopped
// reading) and returns whether it exited with status 0.
bool AwaitRenderer(Renderer& renderer, bool stop);
