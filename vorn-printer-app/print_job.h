// Printing a job on the device: raster pages through the shared encoder, text and raw ESC/POS
// framed as the text filter frames them.
#pragma once

#include <pappl/pappl.h>

inline constexpr char kEscPosFormat[] = "application/vnd.vorn-escpos";
inline constexpr char kReceiptCut[] = "receipt-cut";  // job (default), page, none
inline constexpr char kCashDrawer[] = "cash-drawer";  // none (default), before, after

bool RasterJobStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool RasterPageStart(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned page);
bool RasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned y, const unsigned char* line);
bool RasterPageEnd(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                   unsigned page);
bool RasterJobEnd(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// The driver's own format: an ESC/POS stream, framed.
bool PrintEscPos(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
// The MIME filter for text/plain: the same frame.
bool PrintText(pappl_job_t* job, pappl_device_t* device, void* data);
// Recognises ESC/POS streams, which PAPPL's own typing does not know.
const char* TypeDocument(const unsigned char* header, size_t length, void* data);
