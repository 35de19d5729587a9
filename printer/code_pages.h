// The printer's code tables that text can be converted to: the PPD option's word, the printer
// app's keyword, the ESC t number that selects the table, and iconv's name for it.
#pragma once

#include <cstddef>

struct CodePage {
  const char* word;       // CodePage=<word>
  const char* keyword;    // code-page=<keyword>
  unsigned char table;    // ESC t n
  const char* iconvName;  // glibc's
  const char* label;      // the PPD choice's text
};

extern const CodePage kCodePages[9];

// The code page whose word (or keyword) is the `length` bytes at `name`; nullptr for any other,
// which means "as sent".
const CodePage* CodePageNamed(const char* name, size_t length);
const CodePage* CodePageForKeyword(const char* keyword);
