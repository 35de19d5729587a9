// The printer's paper sensor (DLE EOT 4) and its reachability as the printer's state reasons. The
// idle printer's queries run on a thread of their own, so that a printer that never answers
// delays no IPP request; a job asks on its own connection before its first byte.
#pragma once

#include <pappl/pappl.h>

// The status callback: applies the latest answer and starts the queries for this printer.
bool UpdatePaperStatus(pappl_printer_t* printer);
// Starts the printer's queries when none run yet: at a job's start, before PAPPL opens the device.
void WatchPrinter(pappl_printer_t* printer);
// The driver's delete callback: ends the queries before the printer is deleted.
void StopPaperStatus(pappl_printer_t* printer, pappl_pr_driver_data_t* data);

enum class JobStart { Print, Canceled, LinkLost };
// Before a job's first byte: asks the paper sensor as paper_sensor.h's policy says. While the
// roll is out the job waits, the printer showing media-empty and media-needed, and asks about
// every second. Nothing has been printed unless it returns Print.
JobStart AwaitPaperForJob(pappl_job_t* job, pappl_device_t* device);
// A job's connection that failed before its last byte reached the printer: the job ends aborted,
// the job and the printer (offline-report) saying why.
void ReportLinkLost(pappl_job_t* job, size_t sent, size_t given);
// A job whose last byte reached the printer: the printer is reachable.
void ReportLinkHeld(pappl_job_t* job);
// How often an idle printer is asked: 30 s unless the server's paper-poll option says otherwise.
void SetPaperPollSeconds(int seconds);
