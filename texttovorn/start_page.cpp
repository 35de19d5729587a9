// The text filter's content phase: the job's bytes, unchanged, to the printer.
#include "start_page.h"

#include <cstdio>

#include "frame.h"

void StartPage(cups_file_t* file) {
  int c;
  while (!Canceled && (c = cupsFileGetChar(file)) != -1) putchar_unlocked(c);
  fflush(stdout);
}
