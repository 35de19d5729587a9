// PAPPL 1.3.1's `submit -n COPIES` files the count and never sends it: the job prints once.
// Seen: app_service_test, SubmitsTextWithCopiesAndRefusesPdf.
// Fixed in: 1.4.4 (`-n` support for setting the number of copies, #312).
//
// The app says `-n COPIES` as `-o copies=COPIES`, which PAPPL sends.
#include "command_line.h"

std::vector<std::string> WithCopiesOption(int argc, char* argv[]) {
  std::vector<std::string> words(argv, argv + argc);
  for (size_t i = 1; i + 1 < words.size(); i++)
    if (words[i] == "-n") {
      words[i] = "-o";
      words[i + 1] = "copies=" + words[i + 1];
    }
  return words;
}
