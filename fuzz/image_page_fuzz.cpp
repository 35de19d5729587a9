// Fuzz target: the PNG and JPEG page on any bytes, as the printer app receives them from the
// network. The first byte picks the placement; the rest is the file. A file that reads must give
// rows: at least one, no more than the page's length, each of the head's width.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "head_row.h"
#include "image_page.h"
#include "printer_models.h"

namespace {

struct Memory {
  const uint8_t* data;
  size_t size, at;
};

long ReadMemory(void* context, uint8_t* into, size_t size) {
  auto* memory = static_cast<Memory*>(context);
  const size_t given = size < memory->size - memory->at ? size : memory->size - memory->at;
  memcpy(into, memory->data + memory->at, given);
  memory->at += given;
  return static_cast<long>(given);
}

struct Rows {
  long count, limit;
};

bool CountRow(void* context, const uint8_t*) {
  auto* rows = static_cast<Rows*>(context);
  if (++rows->count > rows->limit) {
    fprintf(stderr, "image oracle: more rows than the page holds\n");
    abort();
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ImagePlacement placement{};
  placement.headDots = kPrinterModels[data[0] & 1 ? 0 : data[0] & 0x80 ? 2 : 1].headDots;
  placement.quarterTurns = (data[0] >> 1) & 3;
  placement.fitToPage = (data[0] >> 3) & 1;
  placement.maxRows = 1 + ((data[0] >> 4) * 200);
  Memory memory{data + 1, size - 1, 0};
  GreyImage image;
  char error[256];
  if (!ReadImage({&memory, ReadMemory}, image, error)) return 0;
  Rows rows{0, placement.maxRows};
  PlaceImage(image, placement, {&rows, CountRow});
  if (rows.count < 1) {
    fprintf(stderr, "image oracle: a readable image printed no row\n");
    abort();
  }
  return 0;
}
