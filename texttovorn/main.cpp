// texttovorn: the CUPS filter that frames a job's bytes for the receipt printer.
#include "frame.h"
#include "start_page.h"

int main(int argc, char* argv[]) {
  return RunJob({"texttovorn", StartPage, "INFO: Printing Completed!\n", true}, argc, argv);
}
