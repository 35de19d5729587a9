// How much a document may hold, as it arrives expanded (a gzip upload counted as what it becomes):
// a receipt printer's documents are small, and the spool is bounded as a whole too.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>

#include "pappl13/document_copy.h"

// A 3 m receipt as an 8-bit raster at 300 dpi is about 34 MB; an ESC/POS receipt a few KB.
inline constexpr uint64_t kMaxDocumentBytes = uint64_t(64) << 20;
// The documents of all jobs that have not ended.
inline constexpr uint64_t kMaxSpoolBytes = uint64_t(512) << 20;

// The bytes that a document arriving now may have before it is refused: the smaller of
// kMaxDocumentBytes and what the spool has left, and the refusal (document_copy.h).
void RoomForDocument(pappl_system_t* system, DocumentRoom& room);
