// UTF-8 text to the printer's code table, one byte at a time, so that it streams: a character
// split across reads still converts, and memory stays the same whatever the job's size.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>

#include "code_pages.h"
#include "printer_sink.h"

inline constexpr int kRecentCharacters = 64;

struct CodePageText {
  PrinterSink sink;
  unsigned char out[4096];  // converted bytes, written to the sink when full
  size_t used;
  iconv_t converter;         // (iconv_t)-1: the bytes pass as sent
  unsigned char pending[4];  // the UTF-8 sequence under way
  int have, need;            // its bytes so far, and in all
  // iconv's recent answers, so that a receipt's few accented letters cost one call each
  uint32_t recentSequence[kRecentCharacters];  // the sequence's bytes, packed; 0: none
  unsigned char recentByte[kRecentCharacters];
};

// Converted text goes to `sink`. `page` nullptr: as sent. Returns false when iconv lacks the
// table; the text then passes as sent.
bool StartCodePageText(CodePageText& text, const CodePage* page, const PrinterSink& sink);
// Writes the converted bytes held so far to the sink.
void FlushTextBytes(CodePageText& text);
inline void PutTextByte(CodePageText& text, unsigned char byte) {
  if (text.used == sizeof text.out) FlushTextBytes(text);
  text.out[text.used++] = byte;
}
// Bytes below 0x80, and bytes that are no part of a valid UTF-8 sequence, pass unchanged; a
// character that the table lacks prints as '?'.
void ConvertByte(CodePageText& text, unsigned char byte);
inline void ConvertTextByte(CodePageText& text, unsigned char byte) {
  if (byte < 0x80 && text.need == 0)
    PutTextByte(text, byte);  // the common case, kept out of the call
  else
    ConvertByte(text, byte);
}
// What is left of an unfinished sequence passes unchanged; everything reaches the sink.
void FinishCodePageText(CodePageText& text);
// Closes the converter.
void EndCodePageText(CodePageText& text);
