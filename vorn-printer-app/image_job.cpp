// PNG and JPEG jobs through the shared image code: PAPPL 1.3's own PNG filter loops for ever on a
// truncated file, and both of its filters turn a wide logo and scale it to the page.
#include <cstdio>

#include "image_page.h"
#include "job_settings.h"
#include "print_job.h"
#include "units.h"

namespace {

long ReadJobFile(void* context, uint8_t* data, size_t size) {
  const size_t got = fread(data, 1, size, static_cast<FILE*>(context));
  return got > 0 ? static_cast<long>(got) : ferror(static_cast<FILE*>(context)) ? -1 : 0;
}

struct ImageRows {
  pappl_job_t* job;
};

bool EncodeImageRow(void* context, const uint8_t* dots) {
  pappl_job_t* job = static_cast<ImageRows*>(context)->job;
  if (papplJobIsCanceled(job)) return false;
  return RasterDotsRow(job, dots);
}

ImagePlacement PlacementFor(pappl_job_t* job, const pappl_pr_options_t* options) {
  ImagePlacement placement{};
  placement.headDots = ModelFor(job).headDots;
  placement.quarterTurns = QuarterTurnsFor(options->orientation_requested);
  placement.fitToPage = options->print_scaling == PAPPL_SCALING_FIT ||
                        options->print_scaling == PAPPL_SCALING_FILL;
  placement.maxRows = DotsFromHundredthsMm(options->media.size_length, options->printer_resolution[1]);
  return placement;
}

}  // namespace

bool PrintImageJob(pappl_job_t* job, pappl_device_t* device, void*) {
  FILE* file = fopen(papplJobGetFilename(job), "rb");
  if (file == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job file.");
    return false;
  }
  GreyImage image;
  char error[256];
  const bool read = ReadImage({file, ReadJobFile}, image, error);
  fclose(file);
  if (!read) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", error);
    return false;
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (!RasterJobStart(job, options, device)) {  // cancelled while the paper was out, or no link
    papplJobDeletePrintOptions(options);
    return false;
  }
  ImagePageStart(job, options);
  ImageRows rows{job};
  PlaceImage(image, PlacementFor(job, options), {&rows, EncodeImageRow});
  RasterPageEnd(job, options, device, 1);
  const bool printed = RasterJobEnd(job, options, device);
  papplJobDeletePrintOptions(options);
  return printed;
}
