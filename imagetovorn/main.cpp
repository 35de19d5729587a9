// imagetovorn: the CUPS filter for PNG and JPEG images. An image prints upright, a pixel to a dot,
// a wider one fitted to the head; the job's orientation-requested and fit-to-page turn or scale it.
#include <cups/file.h>

#include <cstdio>
#include <cstdlib>

#include "job_run.h"
#include "prologue_epilogue.h"
#include "placement.h"
#include "printer_stream.h"
#include "raster_encoder.h"
#include "receipt_copies.h"
#include "receipt_options.h"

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

struct ImageCopies {
  const GreyImage* image;
  ImagePlacement placement;
  RasterEncoder* encoder;
};

// The decoded image once per copy.
bool PrintImageCopy(void* context, long copy) {
  const auto* job = static_cast<const ImageCopies*>(context);
  if (Canceled) return false;
  StartRasterPage(*job->encoder, job->placement.headDots);
  PlaceImage(*job->image, job->placement, {job->encoder, EncodeImageRow});
  FinishRasterPage(*job->encoder);
  fprintf(stderr, "PAGE: %ld 1\n", copy);
  return !Canceled;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!HasFilterArguments(argc, "imagetovorn")) return 1;
  ReserveChannels();
  cups_file_t* file = argc == 7 ? cupsFileOpen(argv[6], "r") : cupsFileStdin();
  if (file == nullptr) {
    ReportUnopenable(argv[6]);
    return 1;
  }
  FilterJob job;
  if (!ReadFilterJob(argv, true, job)) return 1;
  // Read whole before the first printer byte: a damaged image prints nothing and opens no drawer.
  GreyImage image;
  char error[256];
  const bool read = ReadImage({file, ReadJobFile}, image, error);
  cupsFileClose(file);
  if (!read) {
    fprintf(stderr, "ERROR: %s\n", error);
    return 1;
  }
  const ReceiptSettings& settings = job.settings;
  if (!Setup(settings)) return 0;
  static RasterEncoder encoder;  // its band buffer: 18 KiB
  StartRasterJob(encoder, kPrinterStream, settings.shortBands, settings.keepBlankPaper);
  ImageCopies copies{&image, PlacementFor(job.options, job.queue), &encoder};
  PrintReceiptCopies(kPrinterStream, settings, {&copies, PrintImageCopy});
  EndPage(settings, "INFO: Printing Completed!\n");
  return 0;
}
