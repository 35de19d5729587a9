// PAPPL's raster callbacks, which the app's own raster and image jobs call: the job's beginning
// (the receipt's settings, the prologue), a page's start (the cut or gap before it, the head), a
// row as the page's header says, a page's end (false when it ended early or the link was lost),
// and the job's end (the drawer and the cut).
#pragma once

#include <pappl/pappl.h>

#include "receipt_copies.h"

bool RasterJobStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool RasterPageStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned page);
bool RasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                const unsigned char* line);
bool RasterPageEnd(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                   unsigned page);
bool RasterJobEnd(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
// The image job's page: as a raster page, the image being the document's own length.
bool ImagePageStart(pappl_job_t* job, pappl_pr_options_t* options);
// One row of head dots of a raster job's page; false once the printer's connection is lost.
bool RasterDotsRow(pappl_job_t* job, const unsigned char* dots);
// The raster or image job's copies, each its content printed again (never a recording), between
// RasterJobStart and RasterJobEnd.
void PrintRasterCopies(pappl_job_t* job, const ReceiptContent& content);
