// The code page table, in the usual ESC/POS numbering.
#include "code_pages.h"

#include <cstring>

namespace {

constexpr char kCodePageKey[] = "CodePage=";

constexpr CodePage kCodePages[] = {
    {"PC437", 0, "CP437"},                              // USA
    {"PC850", 2, "CP850"},                              // Multilingual
    {"PC860", 3, "CP860"},                              // Portuguese
    {"PC863", 4, "CP863"},                              // Canadian-French
    {"PC865", 5, "CP865"},                              // Nordic
    {"WPC1252", 16, "CP1252"}, {"PC866", 17, "CP866"},  // Cyrillic
    {"PC852", 18, "CP852"},                             // Latin 2
    {"PC858", 19, "CP858"},                             // PC850 with the euro sign
};

}  // namespace

const CodePage* CodePageFor(const char* options) {
  const char* key = strstr(options, kCodePageKey);
  if (key == nullptr) return nullptr;
  const char* word = key + sizeof kCodePageKey - 1;
  const size_t length = strcspn(word, " \t\n");
  for (const CodePage& page : kCodePages)
    if (strlen(page.word) == length && strncmp(word, page.word, length) == 0) return &page;
  return nullptr;
}
