// PNG and JPEG jobs through the shared image code: PAPPL 1.3's own PNG filter loops for ever on a
// truncated file, and both of its filters turn a wide logo and scale it to the page.
#include "image_job.h"

#include <algorithm>
#include <cstdio>

#include "image_page.h"
#include "job_settings.h"
#include "pappl13/client_stalls.h"
#include "printer_models.h"
#include "raster_job.h"
#include "units.h"

namespace {

long ReadJobFile(void* context, uint8_t* data, size_t size) {
  const size_t got = fread(data, 1, size, static_cast<FILE*>(context));
  return got > 0 ? static_cast<long>(got) : ferror(static_cast<FILE*>(context)) ? -1 : 0;
}

struct ImageCopies {
  pappl_job_t* job;
  pappl_pr_options_t* options;
  pappl_device_t* device;
  const GreyImage* image;
  ImagePlacement placement;
};

bool EncodeImageRow(void* context, const uint8_t* dots) {
  pappl_job_t* job = static_cast<ImageCopies*>(context)->job;
  if (papplJobIsCanceled(job)) return false;
  return RasterDotsRow(job, dots);
}

// The decoded image placed again for each copy.
bool PrintImageCopy(void* context, long) {
  auto* copies = static_cast<ImageCopies*>(context);
  ImagePageStart(copies->job, copies->options);
  PlaceImage(*copies->image, copies->placement, {copies, EncodeImageRow});
  return RasterPageEnd(copies->job, copies->options, copies->device, 1);
}

ImagePlacement PlacementFor(pappl_job_t* job, const pappl_pr_options_t* options) {
  return PlacementOnPage(ModelFor(job), options->media.size_length / 100.0,
                         options->orientation_requested,
                         options->print_scaling == PAPPL_SCALING_FIT ||
                             options->print_scaling == PAPPL_SCALING_FILL);
}

}  // namespace

bool PrintImageJob(pappl_job_t* job, pappl_device_t* device, void*) {
  if (DocumentCutOff(job)) return false;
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
    papplJobSetMessage(job, "%s", error);
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
    return false;
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (!RasterJobStart(job, options, device)) {  // cancelled while the paper was out, or no link
    papplJobDeletePrintOptions(options);
    return false;
  }
  ImageCopies copies{job, options, device, &image, PlacementFor(job, options)};
  PrintRasterCopies(job, {&copies, PrintImageCopy});
  const bool printed = RasterJobEnd(job, options, device);
  papplJobDeletePrintOptions(options);
  return printed;
}
