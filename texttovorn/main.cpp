// texttovorn: the CUPS filter that frames a job's bytes for the receipt printer.
#include "job_run.h"
#include "start_page.h"

int main(int argc, char* argv[]) {
  return RunJob({.name = "texttovorn",
                 .StartPage = StartPage,
                 .completedMessage = "INFO: Printing Completed!\n",
                 .printsReceipt = true},
                argc, argv);
}
