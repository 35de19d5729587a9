// The queue's own test page, a short receipt: what an administrator checks a new printer with.
#pragma once

#include "printer_models.h"
#include "raster_encoder.h"

struct TestReceipt {
  const PrinterModel* model;
  const char* printer;   // the queue's name; nullptr or "" leaves the line out
  const char* darkness;  // the darkness as the queue names it
  int density;           // DC2 # n the job prints at, -1 for the printer's own
};

// The make and model with the roll, the head and its resolution, the printer's name, the
// darkness, a grey ramp and a frame at the head's full width, in the printer's font A (12 dots a
// character) and as raster, on `encoder`'s sink. Word-wrapped to the head, so nothing is cut off.
void WriteTestReceipt(RasterEncoder& encoder, const TestReceipt& receipt);

// The characters of font A on a line of the head.
int CharactersPerLine(const PrinterModel& model);
