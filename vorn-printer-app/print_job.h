// Printing a job on the device: raster pages through the shared encoder, text and raw ESC/POS
// framed as the text filter frames them.
#pragma once

#include <pappl/pappl.h>

#include "job_settings.h"
#include "receipt_copies.h"

inline constexpr char kEscPosFormat[] = "application/vnd.vorn-escpos";

// PAPPL's raster callbacks, which the app's own raster and image jobs call: the job's beginning
// (the receipt's settings, the prologue), a page's start (the cut or gap before it, the head), a
// row as the page's header says, a page's end (false when it ended early or the link was lost),
// and the job's end (the drawer and the cut).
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
// How many jobs are between their prologue and their end now.
int JobsPrinting();

// The driver's own format: an ESC/POS stream, framed.
bool PrintEscPos(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
// The MIME filter for text/plain: the same frame.
bool PrintText(pappl_job_t* job, pappl_device_t* device, void* data);
// The MIME filter for image/png and image/jpeg: one raster page, or an aborted job that printed
// nothing when the file is damaged.
bool PrintImageJob(pappl_job_t* job, pappl_device_t* device, void* data);
// The MIME filter for image/pwg-raster and image/urf, spooled: the pages from the job file, read
// again for each copy; a page of unsupported or excessive size aborts the job before its rows.
bool PrintRasterFile(pappl_job_t* job, pappl_device_t* device, void* data);
// Identify-Printer: a receipt printer displays by printing the message, then cuts.
void PrintIdentification(pappl_printer_t* printer, pappl_identify_actions_t actions,
                         const char* message);
// The web interface's test page: the printer's own self-test (DC2 T), which shows its firmware,
// interface and code pages; the raster path is what every image job exercises already. Its file
// is kept in the folder that the driver data's extension names (the spool folder), else /tmp.
const char* SelfTestPage(pappl_printer_t* printer, char* buffer, size_t size);
// Recognises ESC/POS streams and text, which PAPPL's own typing does not know.
const char* TypeDocument(const unsigned char* header, size_t length, void* data);
