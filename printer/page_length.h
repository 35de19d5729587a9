// The page-length rule of both front ends. A page of one of the sizes that programs lay pages out
// on (each roll's 297 mm page and its whole 3 m, A4, Letter), however it came to that size, is a
// layout: a browser's or an office program's page, its footer at its bottom and its frame at its
// edges. The encoder leaves out its blank paper before a footer and the length of a frame's side
// lines (ShortenFooterGap). A page of any other size holds a document of its own length (a till's
// receipt, an image, a custom size) and prints 1:1, up to the longest page.
#pragma once

#include "printer_models.h"

// The rolls' ordinary page, the one programs lay out on.
inline constexpr int kRollPageMm = 297;
// How far a page's size may lie from a size and still be it: browsers round a page to 1/96 inch,
// CUPS's custom sizes to whole points.
inline constexpr double kPageSizeToleranceMm = 1;

// True for a page `widthMm` x `lengthMm` (either way round) of one of the layout sizes.
bool IsLayoutSize(double widthMm, double lengthMm);
// The same for a page given in points, as CUPS and IPP raster headers give it.
bool IsLayoutPagePoints(double widthPoints, double lengthPoints);
// A raster header's page size in points: the exact one when it has it, else the whole points.
double PagePoints(double exactPoints, unsigned wholePoints);
