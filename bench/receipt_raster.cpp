// receipt-raster: writes a long receipt as one CUPS raster page for the benchmarks, 576 dots wide
// at 203 dpi on the 80 mm roll.
//   receipt-raster 1 ROWS OUT   1-bit black: lines of text-like dots, 24 rows each, 8 blank between
//   receipt-raster 8 ROWS OUT   8-bit grey (W): a photo-like field of every grey, no blank row
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[]) {
  if (argc != 4) return 2;
  const unsigned bits = atoi(argv[1]), rows = atoi(argv[2]), width = 576;
  const int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if ((bits != 1 && bits != 8) || fd < 0) return 2;
  cups_page_header2_t header{};
  header.HWResolution[0] = header.HWResolution[1] = 203;
  header.cupsPageSize[0] = 226.77f;
  header.cupsPageSize[1] = rows * 72.0f / 203;
  header.PageSize[0] = 227;
  header.PageSize[1] = static_cast<unsigned>(header.cupsPageSize[1]);
  header.cupsWidth = width;
  header.cupsHeight = rows;
  header.cupsBitsPerColor = header.cupsBitsPerPixel = bits;
  header.cupsBytesPerLine = width * bits / 8;
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  header.cupsColorSpace = bits == 1 ? CUPS_CSPACE_K : CUPS_CSPACE_W;
  header.cupsNumColors = 1;
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE_COMPRESSED);
  if (!cupsRasterWriteHeader2(raster, &header)) return 1;
  std::vector<uint8_t> line(header.cupsBytesPerLine);
  uint32_t seed = 2026;
  for (unsigned y = 0; y < rows; y++) {
    for (unsigned i = 0; i < line.size(); i++) {
      seed = seed * 1103515245 + 12345;
      if (bits == 1)
        line[i] = (y % 32 < 24 && i % 9 < 7) ? static_cast<uint8_t>(seed >> 24) : 0;
      else
        line[i] = static_cast<uint8_t>((i + y) / 3 + (seed >> 28));
    }
    cupsRasterWritePixels(raster, line.data(), line.size());
  }
  cupsRasterClose(raster);
  return close(fd) == 0 ? 0 : 1;
}
