// PNG and JPEG jobs through the shared image code.
#pragma once

#include <pappl/pappl.h>

// The MIME filter for image/png and image/jpeg: one raster page, or an aborted job that printed
// nothing when the file is damaged.
bool PrintImageJob(pappl_job_t* job, pappl_device_t* device, void* data);
