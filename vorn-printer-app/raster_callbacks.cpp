// The raster callbacks on the AppJob that the job's data holds from its start to its end.
#include "raster_callbacks.h"

#include "app_job.h"

namespace {

AppJob& AppJobOf(pappl_job_t* job) { return *static_cast<AppJob*>(papplJobGetData(job)); }

}  // namespace

bool RasterJobStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  auto* app = new AppJob(job, options);
  if (!app->Begin(device)) {
    delete app;
    return false;
  }
  papplJobSetData(job, app);
  return true;
}

bool RasterPageStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  // Clients lay their pages out on the media: a page of a layout size is one.
  AppJobOf(job).Page(options->header, true);
  return true;
}

bool RasterLine(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned,
                const unsigned char* line) {
  AppJobOf(job).Row(line);
  return true;
}

bool RasterPageEnd(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned page) {
  return AppJobOf(job).PageEnd(page);
}

bool RasterJobEnd(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  auto* app = static_cast<AppJob*>(papplJobGetData(job));
  const bool printed = app->End();
  delete app;
  papplJobSetData(job, nullptr);
  return printed;
}
