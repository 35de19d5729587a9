// The code page table, in the usual ESC/POS numbering.
#include "code_pages.h"

#include <cstring>

const CodePage kCodePages[9] = {
    {"PC437", "pc437", 0, "CP437", "PC437 (USA)"},
    {"PC850", "pc850", 2, "CP850", "PC850 (Multilingual)"},
    {"PC860", "pc860", 3, "CP860", "PC860 (Portuguese)"},
    {"PC863", "pc863", 4, "CP863", "PC863 (Canadian-French)"},
    {"PC865", "pc865", 5, "CP865", "PC865 (Nordic)"},
    {"WPC1252", "wpc1252", 16, "CP1252", "Windows-1252"},
    {"PC866", "pc866", 17, "CP866", "PC866 (Cyrillic)"},
    {"PC852", "pc852", 18, "CP852", "PC852 (Latin 2)"},
    {"PC858", "pc858", 19, "CP858", "PC858 (PC850 with the euro sign)"},
};

const CodePage* CodePageNamed(const char* name, size_t length) {
  for (const CodePage& page : kCodePages)
    if (strlen(page.word) == length && strncmp(name, page.word, length) == 0) return &page;
  return nullptr;
}

const CodePage* CodePageForKeyword(const char* keyword) {
  for (const CodePage& page : kCodePages)
    if (strcmp(keyword, page.keyword) == 0) return &page;
  return nullptr;
}
