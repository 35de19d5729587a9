// The command filter's content phase: CUPS maintenance commands to printer commands.
#include "start_page.h"


#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "prologue_epilogue.h"
#include "status_report.h"
#include "printer_commands.h"
#include "printer_stream.h"

namespace {

constexpr size_t kLineSize = 512;
constexpr double kReplyWait = 1.0;
constexpr char kNoOwnSelfTest[] =
    "INFO: A generic ESC/POS printer has no self-test command: hold its feed button while "
    "switching it on.\n";

struct Command {
  const char* keyword;
  const unsigned char* bytes;
  size_t length;
  size_t replySize;  // 1: the paper sensor's answer, 4: the whole status's; 0: no answer awaited
  const char* message;
  bool ownCommand = false;  // this family's: a generic ESC/POS printer would print it as text
};

// Every keyword found in a line acts, in this order.
constexpr Command kCommands[] = {
    {"AutoConfigure", kInitialize, sizeof kInitialize, 0, "INFO: AutoConfigure Printer!\n"},
    {"Clean", kInitialize, sizeof kInitialize, 0, "INFO: Clean Printer!\n"},
    {"PrintSelfTestPage", kSelfTestPage, sizeof kSelfTestPage, 0, "INFO: Print SelfTestPage!\n",
     true},
    {"ReportLevels", kPaperStatusQuery, sizeof kPaperStatusQuery, 1,
     "INFO: Don't Support Reportlevels!\n"},
    {"ReportStatus", kFullStatusQuery, sizeof kFullStatusQuery, 4,
     "INFO: Don't Support ReportStatus!\n"},
};

// The query leaves before the wait, so that a printer that answers ends it at once; what the
// answers tell (the roll alone, or the whole status) CUPS is told.
void QueryStatus(const Command& command) {
  DrainBackChannel();
  WriteCommand(kPrinterStream, command.bytes, command.length);
  fflush(stdout);
  unsigned char reply[4];
  const size_t got = ReadPrinterAnswer(reply, command.replySize, kReplyWait);
  const PrinterStatus status =
      command.replySize == 1 ? (got == 1 ? StatusFromAnswer(4, reply[0]) : PrinterStatus{})
                             : StatusFromAnswers(reply, got);
  if (status.known != 0) ReportStatus(status);
}

void RunCommands(const char* line, const PrinterModel* model) {
  for (const Command& command : kCommands) {
    if (strstr(line, command.keyword) == nullptr) continue;
    if (command.ownCommand && !TakesOwnCommands(model)) {
      fputs(kNoOwnSelfTest, stderr);
      continue;
    }
    if (command.replySize > 0)
      QueryStatus(command);
    else
      WriteCommand(kPrinterStream, command.bytes, command.length);
    fputs(command.message, stderr);
  }
}

}  // namespace

void StartPage(cups_file_t* file, const ReceiptSettings& settings) {
  char line[kLineSize];
  MakeBackChannelNonBlocking();
  while (!Canceled && cupsFileGets(file, line, sizeof line) != nullptr)
    RunCommands(line, settings.model);
  fflush(stdout);
}
