// link-bytes: what a printer stream costs on the link against the least it could: its inked rows
// at the head's width, plus the prologue (ESC @, DC2 # n) and the cut.
//   link-bytes STREAM   prints: BYTES LEAST
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "printed_raster.h"

int main(int argc, char* argv[]) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string stream{std::istreambuf_iterator<char>(in), {}};
  const PrintedRaster printed = DecodePrintedRaster(stream);
  size_t inked = 0;
  for (const std::string& row : printed.rows) inked += !row.empty();
  printf("%zu %zu\n", stream.size(), inked * printed.widthBytes + 5 + 4);
  return printed.error.empty() ? 0 : 1;
}
