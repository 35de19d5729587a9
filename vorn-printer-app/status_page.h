// The printer's Status page: each state the printer reports, with its reason and message, the cash
// drawer and the paper, for anyone who may see the printer's attributes.
#pragma once

#include <pappl/pappl.h>

void AddStatusPage(pappl_printer_t* printer);
