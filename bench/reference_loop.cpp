// The least copy that the design allows: blocks through libcups, the cancel test before each read,
// stdio's stream to the printer. The benchmarks hold texttovorn's copy as sent against it.
#include <cups/file.h>

#include <csignal>
#include <cstdio>

static volatile sig_atomic_t canceled = 0;

int main(int argc, char* argv[]) {
  if (argc != 7) return 1;
  cups_file_t* file = cupsFileOpen(argv[6], "r");
  if (file == nullptr) return 1;
  static char block[65536];
  ssize_t got;
  while (!canceled && (got = cupsFileRead(file, block, sizeof block)) > 0)
    fwrite_unlocked(block, 1, static_cast<size_t>(got), stdout);
  cupsFileClose(file);
  return 0;
}
