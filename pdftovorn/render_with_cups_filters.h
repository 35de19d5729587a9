// A cups-filters renderer run as this filter's child, its raster read back through a pipe.
#pragma once

#include <sys/types.h>

struct Renderer {
  pid_t pid;
  int raster;  // the read end of the renderer's standard output
};

// Starts SERVERBIN/filter/`name` with this filter's arguments and environment, plus `gsOptions`
// for Ghostscript; false, with the reason logged, when it cannot start.
bool StartRenderer(const char* name, char* const argv[], const char* gsOptions,
                   Renderer& renderer);
// Closes the pipe, ends a renderer that is still running (a cancel, or a filter that stopped
// reading) and returns whether it exited with status 0.
bool AwaitRenderer(Renderer& renderer, bool stop);
