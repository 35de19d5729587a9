// `-n COPIES` said as `-o copies=COPIES`.
#include "copies_flag.h"

std::vector<std::string> WithCopiesOption(int argc, char* argv[]) {
  std::vector<std::string> words(argv, argv + argc);
  for (size_t i = 1; i + 1 < words.size(); i++)
    if (words[i] == "-n") {
      words[i] = "-o";
      words[i + 1] = "copies=" + words[i + 1];
    }
  return words;
}
