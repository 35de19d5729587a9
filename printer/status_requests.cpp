// DLE EOT n taken out of a client's stream, and the answers a printer gives to it.
#include "status_requests.h"

namespace {

constexpr unsigned char kDle = 0x10, kEot = 0x04;

}  // namespace

unsigned char StatusAnswer(const PrinterStatus& status, unsigned char query) {
  unsigned char answer = 0x12;  // the fixed bits
  for (unsigned char byte = 0; byte < 0x80; byte++) {
    // The answer is the byte whose reading gives the states: the bits each state sets, found by
    // reading each bit alone.
    if ((byte & (byte - 1)) != 0 || (byte & 0x93) != 0) continue;
    const PrinterStatus alone = StatusFromAnswer(query, static_cast<unsigned char>(0x12 | byte));
    const PrinterStatus none = StatusFromAnswer(query, 0x12);
    const unsigned changed = alone.holds ^ none.holds;
    if (changed == 0) continue;
    const bool wanted = (status.holds & changed) != 0;
    const bool setMeans = (alone.holds & changed) != 0;
    if (wanted == setMeans) answer |= byte;
  }
  return answer;
}

size_t SplitStatusRequests(StatusRequestSplit& split, const unsigned char* bytes, size_t length,
                           unsigned char* job, unsigned char* queries, size_t& queryCount) {
  size_t out = 0;
  queryCount = 0;
  for (size_t i = 0; i < length; i++) {
    const unsigned char byte = bytes[i];
    if (split.heldCount == 2) {
      if (byte >= 1 && byte <= 4) {
        queries[queryCount++] = byte;
        split.heldCount = 0;
        continue;
      }
      job[out++] = split.held[0];
      job[out++] = split.held[1];
      split.heldCount = 0;
    } else if (split.heldCount == 1) {
      if (byte == kEot) {
        split.held[split.heldCount++] = byte;
        continue;
      }
      job[out++] = split.held[0];
      split.heldCount = 0;
    }
    if (byte == kDle) {
      split.held[split.heldCount++] = byte;
      continue;
    }
    job[out++] = byte;
  }
  return out;
}

size_t FinishStatusRequests(StatusRequestSplit& split, unsigned char* job) {
  const size_t count = split.heldCount;
  for (size_t i = 0; i < count; i++) job[i] = split.held[i];
  split.heldCount = 0;
  return count;
}
