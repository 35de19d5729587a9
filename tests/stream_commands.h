// The commands of a printer stream by name, as the shared stream reader finds them (never inside
// another command's data): "ESC @", "GS v 0", "DC2 #", "?" for a byte that starts none.
#pragma once

#include <string>
#include <vector>

#include "escpos_stream.h"

inline std::vector<std::string> CommandNames(const std::string& stream) {
  std::vector<std::string> names;
  EscPosEvents events{&names, [](void*, const unsigned char*, size_t) {},
                      [](void* context, const EscPosCommand& command) {
                        static_cast<std::vector<std::string>*>(context)->push_back(
                            command.info != nullptr ? command.info->name : "?");
                      },
                      [](void*, const EscPosCommand&, const unsigned char*, size_t) {}};
  static EscPosReader reader;  // fixed space, but large for a stack
  StartEscPosReader(reader);
  ReadEscPos(reader, reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), events);
  FinishEscPos(reader, events);
  return names;
}

// The DC2 commands among them: this family's own, which a printer of another make prints as text.
inline std::vector<std::string> Dc2Commands(const std::string& stream) {
  std::vector<std::string> found;
  for (const std::string& name : CommandNames(stream))
    if (name.rfind("DC2", 0) == 0) found.push_back(name);
  return found;
}
