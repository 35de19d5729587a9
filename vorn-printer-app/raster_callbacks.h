// PAPPL's raster callbacks, for the raster that PAPPL itself streams to the driver: the job's
// beginning, each page's start, rows and end, and the job's end, on the job's AppJob.
#pragma once

#include <pappl/pappl.h>

bool RasterJobStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool RasterPageStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned page);
bool RasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                const unsigned char* line);
// False when the page ended early or the link was lost.
bool RasterPageEnd(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                   unsigned page);
bool RasterJobEnd(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
