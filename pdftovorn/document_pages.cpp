// A PDF's page boxes through libqpdf's C interface, which keeps qpdf's exceptions inside it.
#include "document_pages.h"

#include <qpdf/qpdf-c.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "page_length.h"
#include "units.h"

namespace {

// A box's width and height in points; false when the page has none that makes sense.
bool BoxSize(qpdf_data pdf, qpdf_oh page, double& width, double& height) {
  qpdf_oh box = qpdf_oh_get_key(pdf, page, "/CropBox");
  if (!qpdf_oh_is_array(pdf, box) || qpdf_oh_get_array_n_items(pdf, box) != 4)
    box = qpdf_oh_get_key(pdf, page, "/MediaBox");
  if (!qpdf_oh_is_array(pdf, box) || qpdf_oh_get_array_n_items(pdf, box) != 4) return false;
  double corners[4];
  for (int i = 0; i < 4; i++) {
    const qpdf_oh number = qpdf_oh_get_array_item(pdf, box, i);
    if (!qpdf_oh_is_number(pdf, number)) return false;
    corners[i] = qpdf_oh_get_numeric_value(pdf, number);
  }
  width = std::fabs(corners[2] - corners[0]);
  height = std::fabs(corners[3] - corners[1]);
  const qpdf_oh rotate = qpdf_oh_get_key(pdf, page, "/Rotate");
  if (qpdf_oh_is_integer(pdf, rotate) && qpdf_oh_get_int_value_as_int(pdf, rotate) % 180 != 0)
    std::swap(width, height);
  return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

// pdftopdf places a page as wide as the roll 1:1 (2% spare), and fits a wider one to the head.
bool FitsRollWide(double width, double rollMm) { return MmFromPoints(width) <= rollMm * 1.02; }

double LengthOnRollMm(double width, double height, double rollMm, double headMm) {
  double w = MmFromPoints(width), h = MmFromPoints(height);
  if (FitsRollWide(width, rollMm)) return h;
  if (w > h) std::swap(w, h);
  return w <= rollMm * 1.02 ? h : h * headMm / w;
}

}  // namespace

DocumentPages ReadDocumentPages(const char* path, double rollMm, double headMm, double longestMm) {
  qpdf_data pdf = qpdf_init();
  qpdf_silence_errors(pdf);
  qpdf_set_suppress_warnings(pdf, QPDF_TRUE);
  DocumentPages pages{0, false, true, false};
  if ((qpdf_read(pdf, path, nullptr) & QPDF_ERRORS) == 0 &&
      (qpdf_push_inherited_attributes_to_page(pdf) & QPDF_ERRORS) == 0) {
    const int count = qpdf_get_num_pages(pdf);
    for (int i = 0; i < count; i++) {
      double width, height;
      if (!BoxSize(pdf, qpdf_get_page_n(pdf, static_cast<size_t>(i)), width, height)) continue;
      pages.fitRollWide = pages.fitRollWide && FitsRollWide(width, rollMm);
      pages.wideAsShown = pages.wideAsShown || width > height;
      const double length = LengthOnRollMm(width, height, rollMm, headMm);
      if (length <= pages.lengthMm) continue;
      pages.lengthMm = length;
      pages.laidOut = IsLayoutPagePoints(width, height);
    }
  }
  // Taken, so that qpdf does not report them itself: pdftopdf says what is wrong with the file.
  while (qpdf_more_warnings(pdf)) qpdf_next_warning(pdf);
  if (qpdf_has_error(pdf)) qpdf_get_error(pdf);
  qpdf_cleanup(&pdf);
  pages.lengthMm = std::min(pages.lengthMm, longestMm);
  return pages;
}
