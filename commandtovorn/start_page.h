// The command filter's content phase.
#pragma once

#include <cups/file.h>

#include "receipt_job.h"

void StartPage(cups_file_t* file, const ReceiptSettings& settings);
