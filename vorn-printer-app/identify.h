// Identify-Printer: a receipt printer shows itself by printing the message, then cutting.
#pragma once

#include <pappl/pappl.h>

void PrintIdentification(pappl_printer_t* printer, pappl_identify_actions_t actions,
                         const char* message);
