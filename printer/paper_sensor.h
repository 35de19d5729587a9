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

// One policy for both front ends. Before every receipt the printer is asked and has
// kFirstAnswerSeconds to answer; while the roll is out it is asked again about every second and
// has kAskAgainSeconds to answer. Silence changes nothing: the paper is what the printer last
// said. A printer that has not said "out" is printed to; one whose last answer was "out" keeps the
// job waiting until an answer says otherwise, or the job is cancelled.
inline constexpr double kFirstAnswerSeconds = 0.3;
inline constexpr double kAskAgainSeconds = 1.0;

inline PaperState PaperAfterQuestion(PaperState last, bool answered, unsigned char status) {
  return answered ? PaperFromStatus(status) : last;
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
