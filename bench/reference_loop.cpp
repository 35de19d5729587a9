// The least per-byte copy that the design allows: one cupsFileGetChar, one unlocked putc and the
// cancel test per byte. The benchmarks hold texttovorn's copy loop against it.
#include <cups/file.h>

#include <csignal>
#include <cstdio>

static volatile sig_atomic_t canceled = 0;

int main(int argc, char* argv[]) {
  if (argc != 7) return 1;
  cups_file_t* file = cupsFileOpen(argv[6], "r");
  if (file == nullptr) return 1;
  int c;
  while (!canceled && (c = cupsFileGetChar(file)) != -1) putc_unlocked(c, stdout);
  cupsFileClose(file);
  return 0;
}
