// PNG and JPEG jobs through the shared image code: PAPPL 1.3's own PNG filter loops for ever on a
// truncated file, and both of its filters turn a wide logo and scale it to the page.
#include "image_job.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app_job.h"
#include "image_page.h"
#include "job_settings.h"
#include "pappl13/client_stalls.h"
#include "printer_models.h"
#include "units.h"

namespace {

long ReadJobFile(void* context, uint8_t* data, size_t size) {
  const size_t got = fread(data, 1, size, static_cast<FILE*>(context));
  return got > 0 ? static_cast<long>(got) : ferror(static_cast<FILE*>(context)) ? -1 : 0;
}

struct ImageCopies {
  pappl_job_t* job;
  pappl_pr_options_t* options;
  AppJob* app;
  const GreyImage* image;
  ImagePlacement placement;
};

bool EncodeImageRow(void* context, const uint8_t* dots) {
  auto* copies = static_cast<ImageCopies*>(context);
  if (papplJobIsCanceled(copies->job)) return false;
  return copies->app->DotsRow(dots);
}

// The decoded image placed again for each copy, on a page of the image's own length.
bool PrintImageCopy(void* context, long) {
  auto* copies = static_cast<ImageCopies*>(context);
  copies->app->Page(copies->options->header, false);
  PlaceImage(*copies->image, copies->placement, {copies, EncodeImageRow});
  if (!copies->app->PageEnd(1)) return false;
  papplJobSetImpressionsCompleted(copies->job, 1);
  return true;
}

ImagePlacement PlacementFor(const PrinterModel& model, const pappl_pr_options_t* options) {
  return PlacementOnPage(model, options->media.size_length / 100.0,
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
  bool printed = false;
  auto app = std::make_unique<AppJob>(job, options);  // the encoder's buffers
  if (app->Begin(device)) {  // else cancelled while the paper was out, or no link
    ImageCopies copies{job, options, app.get(), &image,
                       PlacementFor(*app->Settings().model, options)};
    app->Copies({&copies, PrintImageCopy});
    printed = app->End();
  }
  papplJobDeletePrintOptions(options);
  return printed;
}
