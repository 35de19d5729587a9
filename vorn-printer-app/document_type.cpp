// ESC/POS by its first command, text by its bytes, page descriptions left to PAPPL (which the app
// refuses).
#include "document_type.h"

#include "pappl13/page_descriptions.h"

// ESC/POS by its first command; text when the bytes seen are printable (UTF-8 included), as a
// .txt file that the command line sends as application/octet-stream is.
const char* TypeDocument(const unsigned char* header, size_t length, void*) {
  if (length == 0) return nullptr;
  switch (header[0]) {
    case 0x1B:
    case 0x1D:
    case 0x10:
    case 0x12:
      return kEscPosFormat;  // ESC, GS, DLE, DC2
    default:
      break;
  }
  if (PageDescriptionFormat(header, length) != nullptr)
    return nullptr;  // PAPPL names it, and the app refuses it
  for (size_t i = 0; i < length; i++)
    if (header[i] < 0x20 && header[i] != '\n' && header[i] != '\r' && header[i] != '\t' &&
        header[i] != '\f')
      return nullptr;
  return "text/plain";
}
