// Identify-Printer: a receipt printer shows itself by printing the message, then cutting.
#pragma once

#include <pappl/pappl.h>

// At most once per printer in kIdentifySeconds, whoever asks (PAPPL asks no one's rights for it).
inline constexpr int kIdentifySeconds = 60;

void PrintIdentification(pappl_printer_t* printer, pappl_identify_actions_t actions,
                         const char* message);
