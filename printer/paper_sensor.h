// The paper sensor's answer to DLE EOT 4: the roll present, near its end, or out. Both front ends
// read it the same way and report the same level for it.
#pragma once

enum class PaperState { Present, NearEnd, Out };

inline constexpr unsigned char kPaperNearEndBits = 0x0C;  // DLE EOT 4 answer bits
inline constexpr unsigned char kPaperOutBits = 0x60;

inline PaperState PaperFromStatus(unsigned char status) {
  if (status & kPaperOutBits) return PaperState::Out;
  return (status & kPaperNearEndBits) ? PaperState::NearEnd : PaperState::Present;
}

// The roll's level as a supply, in percent.
inline int PaperLevel(PaperState state) {
  return state == PaperState::Out ? 0 : state == PaperState::NearEnd ? 10 : 100;
}
