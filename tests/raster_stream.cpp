// CUPS raster streams for the tests, through libcups's own writer.
#include "raster_stream.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Writes each page's header and rows through a temporary file's descriptor, then reads the whole
// file back as the returned bytes.
std::string RasterStream(const std::vector<RasterPage>& pages, bool compressed) {
  FILE* file = tmpfile();
  cups_raster_t* raster =
      cupsRasterOpen(fileno(file), compressed ? CUPS_RASTER_WRITE_COMPRESSED : CUPS_RASTER_WRITE);
  for (const RasterPage& page : pages) {
    cups_page_header2_t header{};
    header.HWResolution[0] = header.HWResolution[1] = 203;
    header.PageSize[0] = static_cast<unsigned>(page.widthPoints);
    header.PageSize[1] = 842;
    header.cupsPageSize[0] = page.widthPoints;
    header.cupsPageSize[1] = 841.89f;
    header.cupsWidth = page.width;
    header.cupsHeight = page.height;
    header.cupsBitsPerColor = page.bits / page.colors;
    header.cupsBitsPerPixel = page.bits;
    // Rounds up to whole bytes, so 463 one-bit dots take (463 + 7) / 8 = 58 bytes.
    header.cupsBytesPerLine = (page.width * page.bits + 7) / 8;
    header.cupsColorOrder = page.order;
    header.cupsColorSpace = page.space;
    header.cupsNumColors = page.colors;
    if (!cupsRasterWriteHeader2(raster, &header)) abort();
    for (const std::string& row : page.rows) {
      std::string line = row;
      // The writer is given exactly the line length the header declares: a short row is padded
      // with zero bytes, a long one is cut.
      line.resize(header.cupsBytesPerLine);
      cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(line.data()), line.size());
    }
  }
  cupsRasterClose(raster);
  std::string bytes;
  // The writes moved the offset that the descriptor shares with this FILE, so reading must restart
  // from the beginning.
  rewind(file);
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
  fclose(file);
  return bytes;
}
