// ESC/POS by its first command, text by its bytes, page descriptions left to PAPPL (which the app
// refuses).
#include "document_type.h"

#include <cstring>

#include "escpos_stream.h"
#include "pappl13/page_descriptions.h"

// ESC/POS by its first command, or by a command after the text it starts with; text when the
// bytes seen are printable (UTF-8 included), as a .txt file that the command line sends as
// application/octet-stream is.
const char* TypeDocument(const unsigned char* header, size_t length, void*) {
  if (length == 0) return nullptr;
  if (IsEscPosPrefix(header[0])) return kEscPosFormat;  // DLE, DC2, ESC, FS, GS
  if (PageDescriptionFormat(header, length) != nullptr)
    return nullptr;  // PAPPL names it, and the app refuses it
  // PNG, JPEG and the rasters start with bytes of their own, which PAPPL types
  const bool binary = header[0] >= 0x80 || (length >= 4 && memcmp(header, "RaS2", 4) == 0) ||
                      (length >= 7 && memcmp(header, "UNIRAST", 7) == 0);
  for (size_t i = 0; i < length && !binary; i++)
    if (IsEscPosPrefix(header[i])) return kEscPosFormat;
  for (size_t i = 0; i < length; i++)
    if (header[i] < 0x20 && header[i] != '\n' && header[i] != '\r' && header[i] != '\t' &&
        header[i] != '\f')
      return nullptr;
  return "text/plain";
}
