// The raster filter's phases: the first page before any printer byte, then each page's rows
// through the encoder, the gap or cut between pages, and the end of the job.
#include "print_raster.h"

#include <cups/raster.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "page_length.h"
#include "prologue_epilogue.h"
#include "page_rows.h"
#include "printer_stream.h"
#include "raster_encoder.h"
#include "raster_page_check.h"
#include "receipt_copies.h"
#include "receipt_options.h"
#include "units.h"

namespace {

enum class PageEnd { Whole, Canceled, Truncated };

// libcups reads an uncompressed raster a row at a time, a system call for each; a long page of
// white rows would spend most of its time there.
struct BufferedInput {
  int fd;
  size_t at, end;
  unsigned char bytes[1 << 16];
};

ssize_t ReadBuffered(void* context, unsigned char* data, size_t wanted) {
  auto* input = static_cast<BufferedInput*>(context);
  if (input->at == input->end) {
    ssize_t got;
    while ((got = read(input->fd, input->bytes, sizeof input->bytes)) < 0)
      if (errno != EINTR && errno != EAGAIN) return -1;
    input->at = 0;
    input->end = static_cast<size_t>(got);
  }
  const size_t given = std::min(wanted, input->end - input->at);
  memcpy(data, input->bytes + input->at, given);
  input->at += given;
  return static_cast<ssize_t>(given);
}

const char* ColorSpaceName(unsigned space) {
  static const char* const kNames[] = {"W",     "RGB",  "RGBA",    "K",      "CMY",    "YMC",
                                       "CMYK",  "YMCK", "KCMY",    "KCMYcm", "GMCK",   "GMCS",
                                       "WHITE", "GOLD", "SILVER",  "CIEXYZ", "CIELab", "RGBW",
                                       "SW",    "SRGB", "ADOBERGB"};
  return space < sizeof kNames / sizeof kNames[0] ? kNames[space] : "other";
}

const char* ColorOrderName(unsigned order) {
  static const char* const kNames[] = {"chunked", "banded", "planar"};
  return order < 3 ? kNames[order] : "other";
}

// The stream may hold any number in an enum's place; read it as the number it is.
template <typename Enum>
unsigned Raw(const Enum& field) {
  unsigned value;
  memcpy(&value, &field, sizeof value);
  return value;
}

RasterPageShape ShapeOf(const cups_page_header2_t& h) {
  return {h.cupsBitsPerColor, h.cupsBitsPerPixel, Raw(h.cupsColorSpace), Raw(h.cupsColorOrder),
          h.cupsWidth, h.cupsHeight, h.cupsBytesPerLine, PagePoints(h.cupsPageSize[0], h.PageSize[0])};
}

// A queue from before the models prints on the head that its page width suggests.
const PrinterModel& PageModel(const PrinterModel* model, const cups_page_header2_t& h) {
  return model != nullptr ? *model : ModelForPageWidthMm(MmFromPoints(ShapeOf(h).widthPoints));
}

// True when the page prints; else says why.
bool Printable(int page, const PrinterModel* model, const cups_page_header2_t& h) {
  const RasterPageShape shape = ShapeOf(h);
  switch (CheckRasterPage(PageModel(model, h), shape)) {
    case RasterPageFault::None:
      return true;
    case RasterPageFault::Unsupported:
      fprintf(stderr,
              "ERROR: Unsupported raster page %d: %u bits per pixel, color space %s, color order "
              "%s, %u dots wide!\n",
              page, h.cupsBitsPerPixel, ColorSpaceName(Raw(h.cupsColorSpace)),
              ColorOrderName(Raw(h.cupsColorOrder)), h.cupsWidth);
      return false;
    case RasterPageFault::TooWide:
      fprintf(stderr, "ERROR: The raster page %d is too wide: %u dots (at most %u)!\n", page,
              h.cupsWidth, kMaxRasterDots);
      return false;
    case RasterPageFault::TooLong:
      fprintf(stderr, "ERROR: The raster page %d is too long: %u rows (at most %d mm)!\n", page,
              h.cupsHeight, kLongestPageMm);
      return false;
  }
  return false;
}

// SIGTERM is tested before each row; a cancelled or cut-off page still ends its band whole.
PageEnd PrintPage(cups_raster_t* raster, const cups_page_header2_t& h, const PrinterModel* model,
                  bool ownLength, RasterEncoder& encoder, uint8_t* line) {
  static PageRows rows;  // its fit's rows: 1 KiB
  const RasterPageShape shape = ShapeOf(h);
  StartPageRows(rows, encoder, PageModel(model, h), static_cast<int>(h.cupsWidth), shape.widthPoints,
                IsOneBitBlack(shape), ZeroIsBlack(shape));
  ApplyPageLength(rows, h.cupsHeight, static_cast<int>(h.HWResolution[1]), shape.widthPoints,
                  PagePoints(h.cupsPageSize[1], h.PageSize[1]), ownLength);
  PageEnd end = PageEnd::Whole;
  for (unsigned y = 0; y < h.cupsHeight; y++) {
    if (Canceled) {
      end = PageEnd::Canceled;
      break;
    }
    if (cupsRasterReadPixels(raster, line, h.cupsBytesPerLine) != h.cupsBytesPerLine) {
      // On a cancel the scheduler ends the filters before this one too: their stream stops short.
      end = Canceled ? PageEnd::Canceled : PageEnd::Truncated;
      break;
    }
    AddPageRow(rows, line);
  }
  FinishPageRows(rows);
  return end;
}

struct RasterPages {
  cups_raster_t* raster;
  cups_page_header2_t header;  // the next page's
  const PrinterModel* model;
  bool ownLength;
  RasterEncoder* encoder;
  int status;
};

// A page; true when a supported page follows. A receipt is a page, and cups-filters repeats each
// page once per copy: with copies, each page is a copy.
bool PrintRasterPage(void* context, long page) {
  auto* job = static_cast<RasterPages*>(context);
  static uint8_t line[kMaxRasterDots];  // the widest line the page check lets through
  const PageEnd end =
      PrintPage(job->raster, job->header, job->model, job->ownLength, *job->encoder, line);
  fprintf(stderr, "PAGE: %ld 1\n", page);
  if (end == PageEnd::Truncated) {
    fprintf(stderr, "ERROR: The raster data ends inside page %ld!\n", page);
    job->status = 1;
  }
  if (end != PageEnd::Whole || Canceled || !cupsRasterReadHeader2(job->raster, &job->header))
    return false;
  if (!Printable(static_cast<int>(page + 1), job->model, job->header)) {
    job->status = 1;
    return false;
  }
  return true;
}

}  // namespace

int PrintRaster(int fd, const ReceiptSettings& settings, bool ownLength) {
  static BufferedInput input;
  input = {fd, 0, 0, {}};
  cups_raster_t* raster = cupsRasterOpenIO(ReadBuffered, &input, CUPS_RASTER_READ);
  cups_page_header2_t header;
  if (raster == nullptr || !cupsRasterReadHeader2(raster, &header)) {
    fputs("ERROR: No raster page in the job!\n", stderr);
    cupsRasterClose(raster);
    return 1;
  }
  if (!Printable(1, settings.model, header)) {
    cupsRasterClose(raster);
    return 1;
  }
  if (!Setup(settings)) {
    cupsRasterClose(raster);
    return 0;
  }
  // Static: its band buffer is 18 KiB, too much for the stack of a small system.
  static RasterEncoder encoder;
  StartRasterJob(encoder, kPrinterStream, settings.shortBands, settings.keepBlankPaper);
  RasterPages pages{raster, header, settings.model, ownLength, &encoder, 0};
  PrintReceiptCopies(kPrinterStream, settings, {&pages, PrintRasterPage, true});
  const int status = pages.status;
  cupsRasterClose(raster);
  if (status == 0)
    EndPage(settings, "INFO: Printing Completed!\n");
  else
    EndReceipt(kPrinterStream, settings, Canceled, true);
  return status;
}
