// The typing of submitted documents that PAPPL's own does not know: ESC/POS streams and text.
#pragma once

#include <cstddef>

inline constexpr char kEscPosFormat[] = "application/vnd.vorn-escpos";

// The MIME type of a document from its first bytes, or nullptr to leave it to PAPPL.
const char* TypeDocument(const unsigned char* header, size_t length, void* data);
