// Real-time status requests (DLE EOT 1-4) in a stream that a client sends to a printer, taken out
// of the stream and answered as the printer would: for a server that stands in for the printer,
// answering from the printer's latest status instead of sending them on.
#pragma once

#include <cstddef>

#include "printer_status.h"

// The answer byte to DLE EOT `query` (1-4) that a printer in `status` gives; a state the printer
// has not told of answers as all well.
unsigned char StatusAnswer(const PrinterStatus& status, unsigned char query);

// The bytes of a request begun at the end of one read and finished in the next.
struct StatusRequestSplit {
  unsigned char held[2];
  size_t heldCount = 0;
};

// Copies `length` bytes from `bytes` to `job` (room for `length` + 2), leaving out each DLE EOT n
// (n 1-4), whose n goes to `queries` (room for `length` / 3 + 1). Returns the bytes written to
// `job`; `queryCount` says how many requests came.
size_t SplitStatusRequests(StatusRequestSplit& split, const unsigned char* bytes, size_t length,
                           unsigned char* job, unsigned char* queries, size_t& queryCount);
// The bytes still held at the stream's end, which were no request: into `job` (room for 2).
size_t FinishStatusRequests(StatusRequestSplit& split, unsigned char* job);
