// PDF documents for the tests: pages of a given size with black rectangles, written by hand so
// that no renderer's output is needed to make them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A PDF of one or more pages, each a set of black rectangles (x, y, width, height in mm from the
// bottom left); `pageKeys` go into every page's dictionary as they are (a /CropBox, a /Rotate).
struct Box {
  double x, y, width, height;
};

inline std::string SimplePdf(double widthMm, double heightMm,
                             const std::vector<std::vector<Box>>& pages,
                             const std::string& pageKeys = "") {
  const double mm = 72 / 25.4;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (const auto& boxes : pages) {
    std::string stream;
    for (const Box& b : boxes)
      stream += std::to_string(b.x * mm) + " " + std::to_string(b.y * mm) + " " +
                std::to_string(b.width * mm) + " " + std::to_string(b.height * mm) + " re f\n";
    const size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                      std::to_string(widthMm * mm) + " " + std::to_string(heightMm * mm) +
                      "] /Contents " + std::to_string(page + 1) + " 0 R " + pageKeys + ">>");
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                      "endstream");
  }
  objects[1] =
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); i++) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[32];
    snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}
