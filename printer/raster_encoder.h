// Rows of head dots in, ESC/POS raster out to a sink: blank paper at the top and the end of a page
// left out, blank runs inside it fed with ESC J, the rest in GS v 0 bands, whose dots never spell a
// real-time command. Knows nothing of where the rows come from.
#pragma once

#include <cstdint>

#include "head_row.h"
#include "printer_commands.h"

inline constexpr int kLongBandRows = 255;  // some printers read only the low byte of the height
inline constexpr int kShortBandRows = 24;  // for printers with small buffers

struct RasterEncoder {
  PrinterSink sink;
  int rowBytes;     // the head's width in bytes
  int bandRows;     // kLongBandRows or kShortBandRows
  bool keepLength;  // feed the blank paper at the top and the end of a page too
  int rows;         // rows in the band under way
  long blankRows;   // the blank run not yet fed
  bool inked;       // the page has printed a row
  long row;         // the page's rows so far
  long footerFrom;  // from this row on, ink after a long blank run is a footer; -1: none
  long footerGap;   // what the blank run before a footer, or a frame's side lines, print as
  long centredTop, centredFooterFrom, centredEnd;  // a roll's page centred on this one; -1: none
  long frameRows;   // a laid-out page's run of unchanged rows longer than this is a frame's; 0: none
  long repeats;     // rows of the run of lines under way that equal `last`
  long heldRows;    // of them, past footerGap, not sent yet
  uint8_t last[kMaxHeadBytes];
  uint8_t band[kRasterBandHeaderSize + kLongBandRows * kMaxHeadBytes];
};

// A job's encoder: its sink, its band height, whether the blank paper at a page's ends is fed.
void StartRasterJob(RasterEncoder& encoder, const PrinterSink& sink, bool shortBands,
                    bool keepLength);
// `headDots`: the model's head, whole bytes, at most kWideHeadDots.
void StartRasterPage(RasterEncoder& encoder, int headDots);
// The page just started, `pageRows` long at `dotsPerInch`, is a layout (page_length.h), not a
// receipt of its own length: the blank run before ink that starts in its last 40 mm is fed as
// 10 mm at most, and a run of more than 40 mm of unchanged rows of lines, ink in at most an eighth
// of a row (a frame's side lines, as CUPS's test page draws them down the whole page), prints as
// its first 10 mm; an area of ink (a black box) prints whole. A receipt placed on
// the page ends long before its footer zone, its blank runs kept. On a page longer than the roll's
// 297 mm page, that page centred on it (cups-filters places a smaller page in the middle of the
// queue's) has a footer zone of its own, its last 40 mm, where the same holds when no ink came
// before that page's top: a receipt of another length starts above it. The page length kept keeps
// it whole.
void ShortenFooterGap(RasterEncoder& encoder, long pageRows, int dotsPerInch);
// `dots` holds rowBytes bytes. A full band leaves at once.
void EncodeRow(RasterEncoder& encoder, const uint8_t* dots);
// Sends the band under way, whole as far as it goes, and flushes the sink.
void FinishRasterPage(RasterEncoder& encoder);
