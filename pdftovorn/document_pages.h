// The page sizes of a PDF, read before it is rendered: a document whose own page is longer than
// the queue's prints at its own length.
#pragma once

// The length in mm that the longest page of the PDF at `path` takes on a roll `rollMm` wide whose
// head prints `headMm`: its own length, or less for a page wider than the roll, which is fitted
// to the head (a landscape page turned first); 0 when the file cannot be read as a PDF. At most
// `longestMm`, for a page that lies about its size.
double DocumentLengthMm(const char* path, double rollMm, double headMm, double longestMm);
