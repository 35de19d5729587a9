// The printer's whole status (DLE EOT 1-4) and its reachability as the printer's state reasons.
// The idle printer's queries run on a thread of their own, so that a printer that never answers
// delays no IPP request; a job asks on its own connection before its first byte.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

#include "printer_status.h"

// The status callback: applies the latest answer and starts the queries for this printer.
bool UpdatePrinterStatus(pappl_printer_t* printer);
// Starts the printer's queries when none run yet: at a job's start, before PAPPL opens the device.
void WatchPrinter(pappl_printer_t* printer);
// The driver's delete callback: ends the queries before the printer is deleted.
void StopStatusWatch(pappl_printer_t* printer, pappl_pr_driver_data_t* data);
// What the printer last said; nothing known before the first answer.
PrinterStatus LatestStatus(pappl_printer_t* printer);
// The reasons that PAPPL has no bit for (the cutter's and the other errors, the drawer), up to
// `room` of them, and the message of the state that matters most (null: none). Takes no PAPPL
// lock: PAPPL calls it with the printer's held.
size_t AppStatusReasons(pappl_printer_t* printer, const char** reasons, size_t room,
                        const char** message);

enum class JobStart { Print, Canceled, LinkLost };
// Before a job's first byte: asks the whole status as printer_status.h's policy says. While the
// printer may not print (out of paper, cover open, cutter failed, offline, ...) the job waits,
// the printer showing why (media-needed too for paper), and asks about every second. Nothing has
// been printed unless it returns Print.
JobStart AwaitPrinterForJob(pappl_job_t* job, pappl_device_t* device);
// A job's connection that failed before its last byte reached the printer: the job ends aborted,
// the job and the printer (offline-report) saying why.
void ReportLinkLost(pappl_job_t* job, size_t sent, size_t given);
// A job whose last byte reached the printer: the printer is reachable.
void ReportLinkHeld(pappl_job_t* job);
// How often an idle printer is asked: 30 s unless the server's paper-poll option says otherwise.
void SetPaperPollSeconds(int seconds);
