// rastertovorn: the CUPS filter that prints CUPS raster pages on the receipt printer.
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

#include "job_run.h"
#include "print_raster.h"

int main(int argc, char* argv[]) {
  // Inside a filter chain the raster comes on standard input; a seventh argument names a file.
  if (!HasFilterArguments(argc, "rastertovorn")) return 1;
  ReserveChannels();
  const int fd = argc == 7 ? open(argv[6], O_RDONLY) : 0;
  if (fd < 0) {
    ReportUnopenable(argv[6]);
    return 1;
  }
  FilterJob job;
  if (!ReadFilterJob(argv, true, job)) return 1;
  return PrintRaster(fd, job.settings);
}
