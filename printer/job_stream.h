// A job's own ESC/POS stream on its way to the printer, read command by command: for a client
// that may not open the cash drawer the job's drawer commands are left out, for one that may not
// set up the printer its printer-control commands; for either, commands that the reader does not
// know, or whose parameters printers read in more than one way, whose length it cannot vouch
// for. Every reading of what is sent is checked (escpos_stream_readings.h). Where the driver
// converts text to a code table, that table is chosen again after each reset in the job. All
// other bytes pass unchanged, the data of images and codes included.
#pragma once

#include <cstddef>

#include "code_page_text.h"
#include "code_pages.h"
#include "escpos_stream.h"
#include "escpos_stream_readings.h"
#include "printer_sink.h"

struct JobStreamRules {
  bool dropDrawer = false;             // ESC p and DLE DC4 1 are left out
  bool dropControl = false;            // ESC =, DLE DC4 2, 3 and 8, GS ( A, GS ( E, ... left out
  const CodePage* codePage = nullptr;  // text converted to it; ESC t n after every ESC @
};

struct JobStream {
  JobStreamRules rules;
  PrinterSink sink;
  EscPosReader reader;
  bool converts;        // text runs go through `text`
  CodePageText text;    // writes into `out`, so that the order of bytes holds
  unsigned char out[4096];
  size_t used;
  int pulseSpelt;       // how much of DLE DC4 1 the bytes sent last spell (0 to 2; -1 at the start)
  bool pulseInData;     // DLE DC4 1 was spelt where it is no command of its own
  long droppedCommands;  // of all kinds
  long droppedDrawer, droppedControl;
  bool dropping;            // the current command is left out, its data with it
  EscPosReadings readings;  // of the bytes sent, with drawer or control commands left out
  const char* unsafe;       // why the last copy is unsafe under some reading; nullptr: it is not
};

// False when iconv lacks the code table: the text then passes as sent (the table is still
// chosen after a reset, as the prologue chose it).
bool StartJobStream(JobStream& stream, const JobStreamRules& rules, const PrinterSink& sink);
void PassJobBytes(JobStream& stream, const unsigned char* bytes, size_t length);
// The end of one copy of the job: what is held reaches the sink. A command cut short at the end
// passes as it came, unless drawer commands are left out: the printer would complete it with the
// bytes that follow, so it is left out too. True when the copy ended between two commands.
bool FinishJobCopy(JobStream& stream);
void EndJobStream(JobStream& stream);

// Whether a job read with these rules is safe for a client that may not open the drawer: it ends
// between commands, and no DLE DC4 1 is spelt across other commands' bytes, where the printer
// would act on it wherever it stands (the caller reads the whole job through a JobStream whose
// sink discards, before the first byte reaches the printer).
inline bool JobStreamKeepsDrawerShut(const JobStream& stream, bool endedWhole) {
  return endedWhole && !stream.pulseInData && stream.unsafe == nullptr;
}

inline bool JobStreamRestricted(const JobStreamRules& rules) {
  return rules.dropDrawer || rules.dropControl;
}
