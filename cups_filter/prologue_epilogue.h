// A filter's receipt on the printer stream: its beginning after the paper wait, its end, and the
// cancellation that SIGTERM asks for.
#pragma once

#include <csignal>

#include "receipt_job.h"

// Set by CancelJob on SIGTERM; the content phase tests it before every read of the job file.
extern volatile sig_atomic_t Canceled;

// SIGTERM: sets Canceled.
void CancelJob(int sig);
// Makes the job cancellable; waits for paper when the settings ask for it; then the receipt's
// beginning on the printer stream. False, with nothing printed, when the job was cancelled while it
// waited: the caller ends it with "INFO: Printing Canceled!\n" and no cut.
bool Setup(const ReceiptSettings& settings);
// The receipt's end on the printer stream (the drawer unless cancelled, the cut), then the outcome:
// "INFO: Printing Canceled!\n", or `completedMessage` when not nullptr.
void EndPage(const ReceiptSettings& settings, const char* completedMessage);
