// Fuzzes the ESC/POS reader and a job's own stream. Oracles: every byte comes back once, in
// order, whatever the pieces; a job's stream with the drawer left out that is judged safe holds
// no drawer command when read again, and spells no DLE DC4 1 anywhere.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "escpos_stream.h"
#include "job_stream.h"

namespace {

void Append(void* context, const unsigned char* bytes, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), length);
}

std::string ReadBack(const uint8_t* data, size_t size, size_t piece, bool& drawer) {
  struct Seen {
    std::string bytes;
    bool drawer = false;
  } seen;
  const EscPosEvents events{
      &seen, [](void* c, const unsigned char* b, size_t n) { Append(&static_cast<Seen*>(c)->bytes, b, n); },
      [](void* c, const EscPosCommand& command) {
        auto* s = static_cast<Seen*>(c);
        s->drawer |= command.info && command.info->role == EscPosRole::DrawerPulse;
        Append(&s->bytes, command.head, command.headLength);
      },
      [](void* c, const EscPosCommand&, const unsigned char* b, size_t n) {
        Append(&static_cast<Seen*>(c)->bytes, b, n);
      }};
  EscPosReader reader;
  StartEscPosReader(reader);
  for (size_t at = 0; at < size; at += piece)
    ReadEscPos(reader, data + at, size - at < piece ? size - at : piece, events);
  FinishEscPos(reader, events);
  drawer = seen.drawer;
  return seen.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 7 + 1;
  bool drawer;
  const std::string whole = ReadBack(data, size, size, drawer);
  if (whole != std::string(reinterpret_cast<const char*>(data), size)) abort();
  if (ReadBack(data, size, piece, drawer) != whole) abort();

  static JobStream stream;
  std::string sent;
  StartJobStream(stream, {.dropDrawer = true}, {Append, nullptr, &sent});
  for (size_t at = 0; at < size; at += piece)
    PassJobBytes(stream, data + at, size - at < piece ? size - at : piece);
  const bool safe = JobStreamKeepsDrawerShut(stream, FinishJobCopy(stream));
  EndJobStream(stream);
  if (!safe) return 0;
  ReadBack(reinterpret_cast<const uint8_t*>(sent.data()), sent.size(), sent.size(), drawer);
  if (drawer || sent.find("\x10\x14\x01", 0, 3) != std::string::npos) abort();
  return 0;
}
