// The text filter's content phase.
#pragma once

#include <cups/file.h>

void StartPage(cups_file_t* file, const char* options);
