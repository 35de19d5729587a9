// A job's own ESC/POS stream on its way to the printer, read command by command: for a client
// that may not open the cash drawer the job's drawer commands are left out (and commands that the
// reader does not know, whose length it cannot vouch for), and where the driver
// converts text to a code table, that table is chosen again after each reset in the job. All
// other bytes pass unchanged, the data of images and codes included.
#pragma once

#include <cstddef>

#include "code_page_text.h"
#include "code_pages.h"
#include "escpos_stream.h"
#include "printer_sink.h"

struct JobStreamRules {
  bool dropDrawer = false;             // ESC p and DLE DC4 1 are left out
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
  long droppedCommands;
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
  return endedWhole && !stream.pulseInData;
}
