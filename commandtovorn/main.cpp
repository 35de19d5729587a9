// commandtovorn: the CUPS filter that turns maintenance command files into printer commands.
#include "job_run.h"
#include "start_page.h"

int main(int argc, char* argv[]) {
  return RunJob({.name = "commandtovorn",
                 .StartPage = StartPage,
                 .completedMessage = nullptr,
                 .printsReceipt = false},
                argc, argv);
}
