// The web interface's test page: the printer's own self-test (DC2 T), which shows its firmware,
// interface and code pages; the raster path is what every image job exercises already.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

// The test page's file, kept in the folder that the driver data's extension names (the spool
// folder), else /tmp; nullptr when it cannot be written.
const char* SelfTestPage(pappl_printer_t* printer, char* buffer, size_t size);
