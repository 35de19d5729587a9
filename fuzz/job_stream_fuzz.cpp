// Fuzzes the ESC/POS reader and a job's own stream. Oracles: every byte comes back once, in
// order, whatever the pieces and whichever reading; a job's stream with the drawer and the
// printer-control commands left out that is judged safe holds none of them when read again, under
// each reading taken for the whole stream as under every reading side by side, spells no real-time
// one anywhere, and ends between commands.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "escpos_stream.h"
#include "escpos_stream_readings.h"
#include "job_stream.h"

namespace {

void Append(void* context, const unsigned char* bytes, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), length);
}

struct Seen {
  std::string bytes;
  bool forbidden = false;  // a drawer or printer-control command
};

std::string ReadBack(const uint8_t* data, size_t size, size_t piece, EscPosReading reading,
                     bool& forbidden, bool& whole) {
  Seen seen;
  const EscPosEvents events{
      &seen, [](void* c, const unsigned char* b, size_t n) { Append(&static_cast<Seen*>(c)->bytes, b, n); },
      [](void* c, const EscPosCommand& command) {
        auto* s = static_cast<Seen*>(c);
        s->forbidden |= command.complete && command.info &&
                        (command.info->role == EscPosRole::DrawerPulse ||
                         EscPosIsPrinterControl(command));
        Append(&s->bytes, command.head, command.headLength);
      },
      [](void* c, const EscPosCommand&, const unsigned char* b, size_t n) {
        Append(&static_cast<Seen*>(c)->bytes, b, n);
      }};
  EscPosReader reader;
  StartEscPosReader(reader, reading);
  for (size_t at = 0; at < size; at += piece)
    ReadEscPos(reader, data + at, size - at < piece ? size - at : piece, events);
  whole = FinishEscPos(reader, events);
  forbidden = seen.forbidden;
  return seen.bytes;
}

constexpr EscPosReading kReadings[] = {EscPosReading::Lenient, EscPosReading::Checked,
                                       EscPosReading::CheckedOther};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 7 + 1;
  const std::string given(reinterpret_cast<const char*>(data), size);
  bool forbidden, whole;
  for (const EscPosReading reading : kReadings) {
    if (ReadBack(data, size, size, reading, forbidden, whole) != given) abort();
    if (ReadBack(data, size, piece, reading, forbidden, whole) != given) abort();
  }

  static JobStream stream;
  std::string sent;
  StartJobStream(stream, {.dropDrawer = true, .dropControl = true}, {Append, nullptr, &sent});
  for (size_t at = 0; at < size; at += piece)
    PassJobBytes(stream, data + at, size - at < piece ? size - at : piece);
  const bool safe = JobStreamKeepsDrawerShut(stream, FinishJobCopy(stream));
  EndJobStream(stream);
  if (!safe) return 0;
  const auto* out = reinterpret_cast<const uint8_t*>(sent.data());
  for (const EscPosReading reading : kReadings) {
    ReadBack(out, sent.size(), sent.size(), reading, forbidden, whole);
    if (forbidden || !whole) abort();
  }
  static EscPosReadings readings;
  StartEscPosReadings(readings, true, true);
  ReadEscPosReadings(readings, out, sent.size());
  if (FinishEscPosReadings(readings) != nullptr) abort();
  for (const char* spelt : {"\x10\x14\x01", "\x10\x14\x02\x01\x08"})
    if (sent.find(spelt) != std::string::npos) abort();
  return 0;
}
