// PWG and Apple raster jobs from their spooled file.
#pragma once

#include <pappl/pappl.h>

// The MIME filter for image/pwg-raster and image/urf, spooled: the pages from the job file, read
// again for each copy; a page of unsupported or excessive size aborts the job before its rows.
bool PrintRasterFile(pappl_job_t* job, pappl_device_t* device, void* data);
