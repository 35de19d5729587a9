// The printer's paper sensor (DLE EOT 4) as the printer's state reasons. The queries run on a
// thread of their own, so that a printer that never answers delays no IPP request.
#pragma once

#include <pappl/pappl.h>

// The status callback: applies the latest answer and starts the queries for this printer.
bool UpdatePaperStatus(pappl_printer_t* printer);
// The driver's delete callback: ends the queries before the printer is deleted.
void StopPaperStatus(pappl_printer_t* printer, pappl_pr_driver_data_t* data);
// Before a job's first byte: when the sensor last said the roll is out, the job waits, the printer
// showing media-empty and media-needed, and asks on the job's own connection about every second.
// False when the job was cancelled while it waited; nothing has been printed then.
bool AwaitPaperForJob(pappl_job_t* job, pappl_device_t* device);
// How often an idle printer is asked: 30 s unless the server's paper-poll option says otherwise.
void SetPaperPollSeconds(int seconds);
