// A raster page's rows onto the head, one rule for both front ends. A page no wider than the head
// prints 1:1, centred. A raster of a whole page as wide as the roll (each to the millimetre), as
// IPP Everywhere clients send it (640 dots for 80 mm at 203 dpi), prints 1:1 too: its middle on
// the head, the roll's side margins cut off; they lie outside the head, and the clients leave them
// blank since the printer's media margins tell them to. 1:1 keeps every dot: text at its size and
// bar code modules even, which a shrink to 0.9 would resample. Any other raster wider than the head
// is fitted whole onto it: a page's printable area that a client cut with margins of its own
// narrower than the roll's, a page wider than the roll (a sheet's, or media that the model does not
// have), a resolution above the head's.
#pragma once

#include <cstdint>

#include "head_fit.h"
#include "printer_models.h"
#include "raster_encoder.h"

struct PageRows {
  RasterEncoder* encoder;
  int width;         // pixels a row of the page
  int headDots;
  bool oneBit;       // 1-bit rows, 1 black; else 8-bit grey
  bool zeroIsBlack;  // grey rows: 0 is black (the W and SW colour spaces)
  bool fitting;      // wider than the roll
  long y;            // rows taken so far
  HeadFit fit;
  GreyDither dither;
};

// True when a raster `width` dots wide, of a page `pagePoints` wide (0: the raster's own width), is
// fitted onto the model's head.
bool PageIsFitted(const PrinterModel& model, int width, double pagePoints);
// Starts the page on the encoder, on the model's head.
void StartPageRows(PageRows& rows, RasterEncoder& encoder, const PrinterModel& model, int width,
                   double pagePoints, bool oneBit, bool zeroIsBlack);
// The page just started, `pageRows` long at `dotsPerInch` and `widthPoints` x `lengthPoints` as
// its header says, by the page-length rule (page_length.h): a layout's blank paper before its
// footer and its frame's side lines cut short (ShortenFooterGap), in the rows the fit gives.
// `ownLength`: the page was made as long as the document's own, which is no layout whatever its
// size (a receipt longer than 3 m, fitted to them).
void ApplyPageLength(PageRows& rows, long pageRows, int dotsPerInch, double widthPoints,
                     double lengthPoints, bool ownLength);
// One row of the page.
void AddPageRow(PageRows& rows, const uint8_t* row);
// The page's end: a fitted row still pending, and the encoder's page.
void FinishPageRows(PageRows& rows);
