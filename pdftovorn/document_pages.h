// The page sizes of a PDF, read before it is rendered: a document whose own page is longer than
// the queue's prints at its own length.
#pragma once

struct DocumentPages {
  // The length in mm that the longest page takes on the roll: its own length, or less for a page
  // wider than the roll, which is fitted to the head (a landscape page turned first); 0 when the
  // file cannot be read as a PDF. At most the longest page, for a page that lies about its size.
  double lengthMm;
  bool laidOut;      // that page is of a layout size (page_length.h), as a browser's page is
  bool fitRollWide;  // every page fits the roll's width as it is: none is turned
  bool wideAsShown;  // a page is wider than long as shown (its /Rotate applied): pdftopdf turns it
};

// The pages of the PDF at `path` on a roll `rollMm` wide whose head prints `headMm`.
DocumentPages ReadDocumentPages(const char* path, double rollMm, double headMm, double longestMm);
