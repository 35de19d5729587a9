// The paper sensor's answer to DLE EOT 4: the roll present, near its end, or out (Unknown: the
// printer has not answered). Both front ends read it the same way and report the same level for it.
#pragma once

enum class PaperState { Unknown, Present, NearEnd, Out };

inline constexpr unsigned char kPaperNearEndBits = 0x0C;  // DLE EOT 4 answer bits
inline constexpr unsigned char kPaperOutBits = 0x60;

inline PaperState PaperFromStatus(unsigned char status) {
  if (status & kPaperOutBits) return PaperState::Out;
  return (status & kPaperNearEndBits) ? PaperState::NearEnd : PaperState::Present;
}

// The roll's level as a supply, in percent; -1 unknown.
inline int PaperLevel(PaperState state) {
  switch (state) {
    case PaperState::Unknown:
      return -1;
    case PaperState::Out:
      return 0;
    case PaperState::NearEnd:
      return 10;
    default:
      return 100;
  }
}
