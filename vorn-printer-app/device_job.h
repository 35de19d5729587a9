// A job's time on the device, whatever its document: whether it starts printing (the paper, the
// link), the receipt's beginning and end around its content, and whether all its bytes arrived.
#pragma once

#include <pappl/pappl.h>

#include "device_sink.h"
#include "receipt_job.h"

// False when the job's paper question did not end in printing: cancelled, or its connection lost.
bool StartsPrinting(pappl_job_t* job, pappl_device_t* device);
// The receipt's beginning (the prologue) and its end (the drawer and the cut); between them the job
// counts as printing.
void BeginOnDevice(const PrinterSink& sink, const ReceiptSettings& settings);
void EndOnDevice(pappl_job_t* job, const PrinterSink& sink, const ReceiptSettings& settings,
                 bool failed);
// The job ends between them without the receipt's end: its file could not be read.
void LeaveDevice();
// Whether the last byte reached the device; the job is completed only then.
bool LinkHeld(pappl_job_t* job, const DeviceLink& link);
// A job whose last byte and cut reached the printer is saved completed at once: a kill before
// PAPPL finishes it must not print it again.
void SaveIfPrintedWhole(pappl_job_t* job, bool printed);
// How many jobs are between their prologue and their end now.
int JobsPrinting();
