// The byte sequences that the filters send to the printer of their own accord.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr unsigned char kInitialize[] = {0x1B, 0x40};              // ESC @
inline constexpr unsigned char kSelfTestPage[] = {0x12, 0x54};            // DC2 T
inline constexpr unsigned char kPartialCut[] = {0x1D, 0x56, 0x42, 0x00};  // GS V B 0
inline constexpr unsigned char kPaperStatusQuery[] = {0x10, 0x04, 0x04};  // DLE EOT 4
inline constexpr unsigned char kFullStatusQuery[] = {                     // DLE EOT 1..4
    0x10, 0x04, 0x01, 0x10, 0x04, 0x02, 0x10, 0x04, 0x03, 0x10, 0x04, 0x04};

// Each command leaves in one write so that nothing can land inside it.
inline void WriteCommand(const unsigned char* bytes, size_t length) {
  fwrite(bytes, 1, length, stdout);
}

template <size_t N>
inline void WriteCommand(const unsigned char (&bytes)[N]) {
  WriteCommand(bytes, N);
}

// DC2 # n
inline void WriteDensity(unsigned char density) {
  const unsigned char command[] = {0x12, 0x23, density};
  WriteCommand(command);
}
