// imagetovorn: the CUPS filter for PNG and JPEG images. An image prints upright, a pixel to a dot,
// a wider one fitted to the head; the job's orientation-requested and fit-to-page turn or scale it.
#include <cups/file.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame.h"
#include "placement.h"
#include "raster_encoder.h"

namespace {

long ReadJobFile(void* context, uint8_t* data, size_t size) {
  return static_cast<long>(cupsFileRead(static_cast<cups_file_t*>(context),
                                        reinterpret_cast<char*>(data), size));
}

bool EncodeImageRow(void* context, const uint8_t* dots) {
  if (Canceled) return false;
  EncodeRow(*static_cast<RasterEncoder*>(context), dots);
  return true;
}

// The decoded image once per copy, each copy cut off from the next when the cut is on.
void PrintCopies(const GreyImage& image, const ImagePlacement& placement, long copies,
                 const char* options) {
  static RasterEncoder encoder;
  StartRasterJob(encoder, kPrinterStream, strstr(options, "ShortBands") != nullptr,
                 strstr(options, "KeepPageLength") != nullptr);
  for (long copy = 1; copy <= copies && !Canceled; copy++) {
    if (copy > 1) CutIfAsked(options);
    StartRasterPage(encoder, placement.headDots);
    PlaceImage(image, placement, {&encoder, EncodeImageRow});
    FinishRasterPage(encoder);
    fprintf(stderr, "PAGE: %ld 1\n", copy);
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasFilterArguments(argc, "imagetovorn")) return 1;
  cups_file_t* file = argc == 7 ? cupsFileOpen(argv[6], "r") : cupsFileStdin();
  if (file == nullptr) {
    ReportUnopenable(argv[6]);
    return 1;
  }
  char* options = QueueJobOptions(argv[5]);
  if (options == nullptr) return 1;
  // Read whole before the first printer byte: a damaged image prints nothing and opens no drawer.
  GreyImage image;
  char error[256];
  const bool read = ReadImage({file, ReadJobFile}, image, error);
  cupsFileClose(file);
  if (!read) {
    fprintf(stderr, "ERROR: %s\n", error);
    free(options);
    return 1;
  }
  Setup(options);
  OpenDrawerIfAsked(options, DrawerMoment::BeforePrinting);
  PrintCopies(image, PlacementFor(options, getenv("PPD")), CopiesFrom(argv[4]), options);
  OpenDrawerIfAsked(options, DrawerMoment::AfterPrinting);
  EndPage(options, "INFO: Printing Completed!\n");
  free(options);
  return 0;
}
