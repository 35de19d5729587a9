// The printer's paper sensor (DLE EOT 4) as the printer's state reasons. The queries run on a
// thread of their own, so that a printer that never answers delays no IPP request.
#pragma once

#include <pappl/pappl.h>

// The status callback: applies the latest answer and starts the queries for this printer.
bool UpdatePaperStatus(pappl_printer_t* printer);
// The driver's delete callback: ends the queries before the printer is deleted.
void StopPaperStatus(pappl_printer_t* printer, pappl_pr_driver_data_t* data);
// How often an idle printer is asked: 30 s unless the server's paper-poll option says otherwise.
void SetPaperPollSeconds(int seconds);
