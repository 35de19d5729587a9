// The UTF-8 decoder around iconv: it finds each character's sequence and lets iconv convert it.
#include "code_page_text.h"

namespace {

const iconv_t kAsSent = reinterpret_cast<iconv_t>(-1);

inline void Put(CodePageText& text, unsigned char byte) { PutTextByte(text, byte); }

// How many bytes a sequence that starts with `lead` has; 0 for a byte that starts none.
int SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
bool Continues(const CodePageText& text, unsigned char byte) {
  if (text.have == 1) {
    switch (text.pending[0]) {
      case 0xE0:
        return byte >= 0xA0 && byte <= 0xBF;
      case 0xED:
        return byte >= 0x80 && byte <= 0x9F;
      case 0xF0:
        return byte >= 0x90 && byte <= 0xBF;
      case 0xF4:
        return byte >= 0x80 && byte <= 0x8F;
    }
  }
  return byte >= 0x80 && byte <= 0xBF;
}

void PassPending(CodePageText& text) {
  for (int i = 0; i < text.have; i++) Put(text, text.pending[i]);
  text.have = text.need = 0;
}

// The table's byte for the pending character, or '?' when it has none: the code tables here give
// every character one byte.
unsigned char Converted(CodePageText& text) {
  char* in = reinterpret_cast<char*>(text.pending);
  size_t inLeft = text.have;
  char out[8];
  char* at = out;
  size_t outLeft = sizeof out;
  if (iconv(text.converter, &in, &inLeft, &at, &outLeft) == static_cast<size_t>(-1) ||
      at != out + 1) {
    iconv(text.converter, nullptr, nullptr, nullptr, nullptr);
    return '?';
  }
  return static_cast<unsigned char>(out[0]);
}

void ConvertPending(CodePageText& text) {
  uint32_t sequence = 0;
  for (int i = 0; i < 4; i++) sequence = sequence << 8 | (i < text.have ? text.pending[i] : 0);
  const unsigned slot = (sequence ^ sequence >> 13) % kRecentCharacters;
  if (text.recentSequence[slot] != sequence) {
    text.recentByte[slot] = Converted(text);
    text.recentSequence[slot] = sequence;
  }
  Put(text, text.recentByte[slot]);
  text.have = text.need = 0;
}

}  // namespace

bool StartCodePageText(CodePageText& text, const CodePage* page, const PrinterSink& sink) {
  text.sink = sink;
  text.used = 0;
  text.have = text.need = 0;
  for (uint32_t& sequence : text.recentSequence) sequence = 0;
  text.converter = page == nullptr ? kAsSent : iconv_open(page->iconvName, "UTF-8");
  return page == nullptr || text.converter != kAsSent;
}

void ConvertByte(CodePageText& text, unsigned char byte) {
  if (text.need > 0) {
    if (Continues(text, byte)) {
      text.pending[text.have++] = byte;
      if (text.have == text.need) ConvertPending(text);
      return;
    }
    PassPending(text);  // not UTF-8 after all; the byte starts afresh
  }
  if (byte < 0x80 || (text.need = SequenceLength(byte)) == 0) {
    Put(text, byte);
    return;
  }
  text.pending[0] = byte;
  text.have = 1;
}

void FlushTextBytes(CodePageText& text) {
  if (text.used > 0) text.sink.write(text.sink.context, text.out, text.used);
  text.used = 0;
}

void FinishCodePageText(CodePageText& text) {
  PassPending(text);
  FlushTextBytes(text);
}

void EndCodePageText(CodePageText& text) {
  if (text.converter != kAsSent) iconv_close(text.converter);
  text.converter = kAsSent;
}
