// The job run the filters share: the argument check, the channels, the job's options and copies,
// from the first argument to the exit status.
#pragma once

#include <cups/file.h>

#include <cstdlib>

#include "queue_model.h"
#include "receipt_job.h"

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
// frees them. `queue`, when given, gets the queue's model and the job's page from the same reading
// of its PPD, the job's only one.
char* QueueJobOptions(const char* jobOptions, bool queueDefaults = true, Queue* queue = nullptr);

// A filter's job as its arguments give it: the options made safe and completed from the queue
// (for a receipt), the queue from the same reading, and the receipt's settings read from them, the
// model the queue's, the copies a receipt's.
struct FilterJob {
  char* options = nullptr;
  Queue queue;
  ReceiptSettings settings;
  ~FilterJob() { free(options); }
};
// False, with the reason said, when the options cannot be made.
bool ReadFilterJob(char* argv[], bool printsReceipt, FilterJob& job);

// The copies argument: 1 unless it is a whole number above 0.
long CopiesFrom(const char* text);

// "ERROR: Unable to open file PATH!", with the path's control characters shown as '?'.
void ReportUnopenable(const char* path);
