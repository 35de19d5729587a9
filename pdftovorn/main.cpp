// pdftovorn: the CUPS filter for PDF and PostScript pages. cups-filters' gstoraster renders them;
// its raster comes back compressed, so that the blank end of a long page costs next to nothing,
// and prints through the raster filter's code.
#include <cstdio>
#include <cstdlib>

#include "frame.h"
#include "print_raster.h"
#include "render_with_cups_filters.h"

int main(int argc, char* argv[]) {
  if (!HasFilterArguments(argc, "pdftovorn")) return 1;
  ReserveChannels();
  char* options = QueueJobOptions(argv[5]);
  if (options == nullptr) return 1;
  Renderer renderer;
  // Ghostscript writes CUPS raster row by row, a system call each, unless it compresses.
  if (!StartRenderer("gstoraster", argv, "-dcupsRasterVersion=2", renderer)) {
    free(options);
    return 1;
  }
  int status = PrintRaster(renderer.raster, options, CopiesFrom(argv[4]));
  const bool rendered = AwaitRenderer(renderer, status != 0 || Canceled);
  if (!rendered && !Canceled && status == 0) {
    fputs("ERROR: The renderer failed!\n", stderr);
    status = 1;
  }
  free(options);
  return status;
}
