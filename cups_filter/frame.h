// The frame the filters share: the job run, its prologue and epilogue on the printer stream, and
// cancellation.
#pragma once

#include <cups/file.h>

#include <csignal>

#include "receipt_job.h"

// Set by CancelJob on SIGTERM; the content phase tests it before every read of the job file.
extern volatile sig_atomic_t Canceled;

struct Filter {
  const char* name;  // shown in the usage message
  // The content phase, once per copy, with the job's settings; flushes the printer stream.
  void (*StartPage)(cups_file_t* file, const ReceiptSettings& settings);
  const char* completedMessage;  // nullptr: an uncancelled job ends silently
  bool printsReceipt;  // a receipt: its content runs once per copy, each one cut off, and the
                       // cash drawer opens before or after it when asked
  bool opensDrawer = true;  // false: a receipt that is no sale (a test page) keeps the till shut
};

// The whole job, from the argument check to the exit status; what a filter's main returns.
int RunJob(const Filter& filter, int argc, char* argv[]);

// Descriptors 3 and 4 are the back and side channels. Left closed, as when a filter is started by
// hand, the job file would take 3, and the paper query or a status read would eat the job itself:
// /dev/null takes their place. Called before any file is opened.
void ReserveChannels();
// For the filters that also read standard input: six or seven arguments, or else "ERROR: Unknow
// Command in driver NAME!" and false.
bool HasFilterArguments(int argc, const char* name);
// The job's options, made safe and, with `queueDefaults`, completed with the defaults of the
// queue's PPD; nullptr, with "ERROR: Out of memory!" said, when they cannot be made. The caller
// frees them. `model`, when given, gets the queue's model from the same reading of its PPD.
char* QueueJobOptions(const char* jobOptions, bool queueDefaults = true,
                      const PrinterModel** model = nullptr);

// The copies argument: 1 unless it is a whole number above 0.
long CopiesFrom(const char* text);

// "ERROR: Unable to open file PATH!", with the path's control characters shown as '?'.
void ReportUnopenable(const char* path);

// SIGTERM: sets Canceled.
void CancelJob(int sig);
// Makes the job cancellable; waits for paper when the settings ask for it; then the receipt's
// beginning on the printer stream. False, with nothing printed, when the job was cancelled while it
// waited: the caller ends it with "INFO: Printing Canceled!\n" and no cut.
bool Setup(const ReceiptSettings& settings);
// The receipt's end on the printer stream (the drawer unless cancelled, the cut), then the outcome:
// "INFO: Printing Canceled!\n", or `completedMessage` when not nullptr.
void EndPage(const ReceiptSettings& settings, const char* completedMessage);
