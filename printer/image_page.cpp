// The image's placement on the page: the turn, the scale (down, a dot takes the darkest of the
// pixels it covers, as in a fitted page; up, whole pixels) and the head rows.
#include "image_page.h"

#include <algorithm>
#include <cstdio>

#include "head_row.h"
#include "image_decoders.h"

namespace {

// Where pixel (x, y) of the turned image lies in the decoded one: origin + x * dx + y * dy.
struct Turned {
  long width, height, origin, dx, dy;
};

Turned Turn(const GreyImage& image, int quarterTurns) {
  const long w = image.width, h = image.height;
  switch (quarterTurns & 3) {
    case 1:  // counter-clockwise: the image's right edge on top
      return {h, w, w - 1, w, -1};
    case 2:
      return {w, h, (h - 1) * w + w - 1, -1, -w};
    case 3:
      return {h, w, (h - 1) * w, -w, 1};
    default:
      return {w, h, 0, 1, w};
  }
}

// The scale as scaled / source: a pixel to a dot unless the head or the page is too small for
// that, or the job asks for the page's width.
void ScaleFor(const Turned& turned, const ImagePlacement& placement, long& scaled, long& source) {
  scaled = source = 1;
  if (placement.fitToPage || turned.width > placement.headDots) {
    scaled = placement.headDots;
    source = turned.width;
  }
  if (placement.maxRows > 0 && turned.height * scaled > placement.maxRows * source) {
    scaled = placement.maxRows;
    source = turned.height;
  }
}

// The source run [first, last) that output pixel `at` covers: at least one pixel.
void Span(long at, long scaled, long source, long limit, long& first, long& last) {
  first = std::min(at * source / scaled, limit - 1);
  last = std::clamp((at + 1) * source / scaled, first + 1, limit);
}

void EmitRows(const GreyImage& image, const Turned& turned, const ImagePlacement& placement,
              const ImageSink& sink) {
  long scaled, source;
  ScaleFor(turned, placement, scaled, source);
  const long width = std::clamp(turned.width * scaled / source, 1L, long{kWideHeadDots});
  const long height = std::max(turned.height * scaled / source, 1L);
  long first[kWideHeadDots], last[kWideHeadDots];
  for (long x = 0; x < width; x++) Span(x, scaled, source, turned.width, first[x], last[x]);
  uint8_t grey[kWideHeadDots], dots[kMaxHeadBytes];
  GreyDither dither;
  StartGreyDither(dither);
  const uint8_t* pixels = image.pixels.data();
  for (long y = 0; y < height; y++) {
    long top, bottom;
    Span(y, scaled, source, turned.height, top, bottom);
    for (long x = 0; x < width; x++) {
      uint8_t darkest = 255;
      for (long v = top; v < bottom; v++)
        for (long u = first[x]; u < last[x]; u++)
          darkest = std::min(darkest, pixels[turned.origin + u * turned.dx + v * turned.dy]);
      grey[x] = darkest;
    }
    if (GreyRowToHead(dither, grey, static_cast<int>(width), true, placement.headDots, dots) &&
        !sink.row(sink.context, dots))
      return;
  }
  while (FinishGreyDither(dither, placement.headDots, dots))
    if (!sink.row(sink.context, dots)) return;
}

}  // namespace

int QuarterTurnsFor(int orientationRequested) {
  switch (orientationRequested) {
    case 4:
      return 1;
    case 5:
      return 3;
    case 6:
      return 2;
    default:
      return 0;
  }
}

bool ReadImage(const ImageSource& source, GreyImage& image, char (&error)[256]) {
  uint8_t start[8];
  size_t length = 0;
  for (long got; length < sizeof start; length += static_cast<size_t>(got))
    if ((got = source.read(source.context, start + length, sizeof start - length)) <= 0) break;
  if (IsPng(start, length)) return DecodePng(source, start, length, image, error);
  if (IsJpeg(start, length)) return DecodeJpeg(source, start, length, image, error);
  snprintf(error, sizeof error, "The image is neither PNG nor JPEG.");
  return false;
}

void PlaceImage(const GreyImage& image, const ImagePlacement& placement, const ImageSink& sink) {
  EmitRows(image, Turn(image, placement.quarterTurns), placement, sink);
}

ImagePlacement PlacementOnPage(const PrinterModel& model, double pageLengthMm,
                               int orientationRequested, bool fitToPage) {
  const long longest = DotsForMm(model, kLongestPageMm);
  const long named = pageLengthMm > 0 ? DotsForMm(model, pageLengthMm) : longest;
  return {model.headDots, QuarterTurnsFor(orientationRequested), fitToPage,
          std::min(named, longest)};
}
