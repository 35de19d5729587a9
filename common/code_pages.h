// The printer's code tables that text can be converted to: the option's word, the ESC t number
// that selects the table, and iconv's name for it.
#pragma once

struct CodePage {
  const char* word;       // CodePage=<word>
  unsigned char table;    // ESC t n
  const char* iconvName;  // glibc's
};

// The code page the options name, or nullptr for "as sent" (no option, AsSent, or a word not in
// the table).
const CodePage* CodePageFor(const char* options);
