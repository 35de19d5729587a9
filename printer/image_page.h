// A PNG or JPEG image as one page of head rows: upright and a pixel to a dot, a wider image fitted
// to the head, turned or scaled to the page only when the job asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "printer_models.h"

struct ImageSource {
  void* context;
  // Up to `size` bytes into `data`; 0 at the end, negative on an error.
  long (*read)(void* context, uint8_t* data, size_t size);
};

struct ImagePlacement {
  int headDots;      // kNarrowHeadDots or kWideHeadDots
  int quarterTurns;  // counter-clockwise: 1 for landscape, 2 upside down, 3 reverse landscape
  bool fitToPage;    // scaled to the head's width, up or down
  long maxRows;      // the page's length: a longer image is shrunk to it
};

struct ImageSink {
  void* context;
  // headDots / 8 bytes, 1 = black; false stops the page (a cancelled job).
  bool (*row)(void* context, const uint8_t* dots);
};

// The pixels of the largest image read (5792 x 5792, or 576 dots x 7.3 m), checked on the size
// that the file declares before anything is decoded. A wider image is fitted to the head, a longer
// one to the page, rows and columns alike.
inline constexpr long kMaxImagePixels = 1L << 25;

// 8-bit grey, 255 white, row after row.
struct GreyImage {
  long width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// Reads the whole image: false with `error` set ("The PNG image is damaged: ...") when the file is
// no PNG or JPEG, is damaged, declares more than kMaxImagePixels ("The JPEG image is too large:
// 20000 x 20000 pixels.") or needs more memory to decode.
bool ReadImage(const ImageSource& source, GreyImage& image, char (&error)[256]);
// The image's head rows, as the placement asks.
void PlaceImage(const GreyImage& image, const ImagePlacement& placement, const ImageSink& sink);

// The quarter turns for an IPP orientation-requested value (3 to 6); 0 for any other.
int QuarterTurnsFor(int orientationRequested);
// An image's place, one rule for both front ends: on the model's head, upright and a pixel to a
// dot unless the job turns it (`orientationRequested`, IPP's values) or fits it to the page; as
// long as the page the job names (`pageLengthMm`, 0 for none), else up to the longest page, and
// never longer than that.
ImagePlacement PlacementOnPage(const PrinterModel& model, double pageLengthMm,
                               int orientationRequested, bool fitToPage);
