// The page geometry's rule and the rows through it to the encoder.
#include "page_rows.h"

#include "head_row.h"
#include "page_length.h"
#include "units.h"

// A 640-dot page on a 576-dot head at 203 dpi is about 80 mm wide: on an 80 mm roll both tests
// hold and it is not fitted. With no page width given, the raster counts as the whole page, so the
// roll's width decides.
bool PageIsFitted(const PrinterModel& model, int width, double pagePoints) {
  if (width <= model.headDots) return false;
  const double pageMm =
      pagePoints > 0 ? MmFromPoints(pagePoints) : MmFromDots(width, model.dotsPerInch);
  const bool wholePage = width >= DotsForMm(model, pageMm - 1);
  const bool rollWide = width <= DotsForMm(model, model.rollMm + 1);
  return !(wholePage && rollWide);
}

void StartPageRows(PageRows& rows, RasterEncoder& encoder, const PrinterModel& model, int width,
                   double pagePoints, bool oneBit, bool zeroIsBlack) {
  rows.encoder = &encoder;
  rows.width = width;
  rows.headDots = model.headDots;
  rows.oneBit = oneBit;
  rows.zeroIsBlack = zeroIsBlack;
  rows.fitting = PageIsFitted(model, width, pagePoints);
  rows.y = 0;
  StartGreyDither(rows.dither);
  if (rows.fitting) StartHeadFit(rows.fit, width, model.headDots, width);
  StartRasterPage(encoder, model.headDots);
}

void ApplyPageLength(PageRows& rows, long pageRows, int dotsPerInch, double widthPoints,
                     double lengthPoints, bool ownLength) {
  if (ownLength || !IsLayoutPagePoints(widthPoints, lengthPoints)) return;
  const long fitted = rows.fitting ? pageRows * rows.fit.scaled / rows.fit.source : pageRows;
  ShortenFooterGap(*rows.encoder, fitted, dotsPerInch);
}

namespace {

// A fitted row, ink levels, dithered onto the page's head.
void EncodeFittedRow(PageRows& rows) {
  uint8_t head[kMaxHeadBytes];
  if (GreyRowToHead(rows.dither, rows.fit.row, rows.fit.fittedWidth, false, rows.headDots, head))
    EncodeRow(*rows.encoder, head);
}

}  // namespace

void AddPageRow(PageRows& rows, const uint8_t* row) {
  rows.y++;
  if (rows.fitting) {
    if (rows.oneBit ? AddBitRow(rows.fit, row) : AddGreyRow(rows.fit, row, rows.zeroIsBlack))
      EncodeFittedRow(rows);
    return;
  }
  uint8_t head[kMaxHeadBytes];
  if (rows.oneBit)
    BitRowToHead(row, rows.width, rows.headDots, head);
  else if (!GreyRowToHead(rows.dither, row, rows.width, rows.zeroIsBlack, rows.headDots, head))
    return;
  EncodeRow(*rows.encoder, head);
}

void FinishPageRows(PageRows& rows) {
  if (rows.fitting && FinishHeadFit(rows.fit)) EncodeFittedRow(rows);
  uint8_t head[kMaxHeadBytes];
  while (FinishGreyDither(rows.dither, rows.headDots, head)) EncodeRow(*rows.encoder, head);
  FinishRasterPage(*rows.encoder);
}
