// Receipts for the length tests: PDFs and PNGs with a bar at each end and a QR code near the end,
// and what the printed dots show of them (where the bars are, whether the code scans).
#pragma once

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printed_raster.h"
#include "shell.h"
#include "simple_pdf.h"

inline constexpr double kDotsPerMm = 203 / 25.4;

// The code's modules, a row of '#' and ' ' each, from qrencode.
inline std::vector<std::string> QrModules(const std::string& text) {
  const Command made = Shell("qrencode -t ASCII -m 0 -o - " + Quote(text));
  std::vector<std::string> rows;
  size_t at = 0;
  for (size_t end; (end = made.output.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string row;
    for (size_t i = at; i < end; i += 2) row += made.output[i];
    rows.push_back(row);
  }
  return rows;
}

// An 80 mm wide (or `widthMm`) receipt `lengthMm` long: bars 60 mm wide, 3 mm tall, 5 mm from
// the top and the bottom edge; the QR code of `text`, modules of 0.75 mm, 14 mm from the bottom.
inline std::string LongReceiptPdf(double lengthMm, const std::string& text, double widthMm = 80) {
  const double left = (widthMm - 60) / 2, module = 0.75;
  std::vector<Box> boxes = {{left, lengthMm - 8, 60, 3}, {left, 5, 60, 3}};
  const std::vector<std::string> modules = QrModules(text);
  const double qrLeft = widthMm / 2 - modules.size() * module / 2;
  const double qrTop = 14 + modules.size() * module;
  for (size_t y = 0; y < modules.size(); y++)
    for (size_t x = 0; x < modules[y].size(); x++)
      if (modules[y][x] == '#')
        boxes.push_back({qrLeft + x * module, qrTop - (y + 1) * module, module, module});
  return SimplePdf(widthMm, lengthMm, {boxes});
}

// A four-line order ticket as Chromium prints a page to PDF, on a `widthMm` x `lengthMm` page (its
// CSS page size), with the browser's header (date, title) and footer (address, page number) or
// without; `dir` holds the browser's profile and the files.
inline std::filesystem::path ChromiumTicketPdf(const std::filesystem::path& dir, double widthMm,
                                               double lengthMm, bool headerAndFooter) {
  const std::string name = "ticket-" + std::to_string(static_cast<int>(widthMm)) + "x" +
                           std::to_string(static_cast<int>(lengthMm)) +
                           (headerAndFooter ? "-hf" : "");
  const std::filesystem::path html = dir / (name + ".html"), pdf = dir / (name + ".pdf");
  std::ofstream(html) << "<html><head><title>Order 42</title><style>@page { size: " << widthMm
                      << "mm " << lengthMm << "mm; } body { font: 12pt sans-serif; }</style>"
                      << "</head><body><p>Table 7</p><p>2 x Flat white</p><p>1 x Croissant</p>"
                      << "<p>Total 9.50</p></body></html>\n";
  Shell("timeout 120 chromium --headless --no-sandbox --disable-gpu --user-data-dir=" +
        Quote(dir / "chromium") + (headerAndFooter ? "" : " --no-pdf-header-footer") +
        " --print-to-pdf=" + Quote(pdf) + " " + Quote("file://" + html.string()) + " 2>/dev/null");
  return pdf;
}

inline void WriteGreyPng(const std::filesystem::path& path,
                         std::vector<std::vector<png_byte>>& rows) {
  FILE* file = fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, rows[0].size(), rows.size(), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  fclose(file);
}

// A PNG a pixel to a dot of `rows` (1-bit rows, leftmost dot in the top bit): black where a dot is.
inline void WriteDotsPng(const std::filesystem::path& path, const std::vector<std::string>& dots) {
  std::vector<std::vector<png_byte>> rows;
  for (const std::string& row : dots) {
    rows.emplace_back(row.size() * 8, 255);
    for (size_t x = 0; x < row.size() * 8; x++)
      if (row[x / 8] & (0x80 >> (x % 8))) rows.back()[x] = 0;
  }
  WriteGreyPng(path, rows);
}

// A grey PNG `width` x `height` pixels: bars 416 pixels wide over rows 40-63 and the 24 rows that
// end 40 before the last, the QR code (modules of `module` pixels) 100 rows above the lower bar.
inline void WriteLongReceiptPng(const std::filesystem::path& path, int width, int height,
                                const std::string& text, int module = 4) {
  std::vector<std::vector<png_byte>> rows(height, std::vector<png_byte>(width, 255));
  const auto fill = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; y++)
      for (int x = x0; x < x0 + w; x++) rows[y][x] = 0;
  };
  fill((width - 416) / 2, 40, 416, 24);
  fill((width - 416) / 2, height - 64, 416, 24);
  const std::vector<std::string> modules = QrModules(text);
  const int size = static_cast<int>(modules.size()) * module, qrTop = height - 64 - 100 - size;
  for (size_t y = 0; y < modules.size(); y++)
    for (size_t x = 0; x < modules[y].size(); x++)
      if (modules[y][x] == '#')
        fill((width - size) / 2 + x * module, qrTop + y * module, module, module);
  WriteGreyPng(path, rows);
}

inline bool Dot(const std::string& row, int x) {
  return x / 8 < static_cast<int>(row.size()) && (row[x / 8] & (0x80 >> (x % 8)));
}

// Where ink is: the first and last inked rows, and the first and last dot of the first inked row
// (the upper bar); -1 when nothing printed.
struct InkExtent {
  int firstRow = -1, lastRow = -1, firstDot = -1, lastDot = -1;
  int rows() const { return lastRow - firstRow + 1; }
  int dots() const { return lastDot - firstDot + 1; }
};

inline InkExtent InkExtentOf(const PrintedRaster& printed) {
  InkExtent extent;
  for (int y = 0; y < static_cast<int>(printed.rows.size()); y++) {
    if (printed.rows[y].find_first_not_of('\0') == std::string::npos) continue;
    if (extent.firstRow < 0) {
      extent.firstRow = y;
      for (int x = 0; x < static_cast<int>(printed.rows[y].size()) * 8; x++)
        if (Dot(printed.rows[y], x)) {
          if (extent.firstDot < 0) extent.firstDot = x;
          extent.lastDot = x;
        }
    }
    extent.lastRow = y;
  }
  return extent;
}

// What zbarimg reads in the printed dots from row `from` on, drawn into `pgm` with a white border;
// "" for nothing.
inline std::string ScanQr(const PrintedRaster& printed, const std::filesystem::path& pgm,
                          int from = 0) {
  const int border = 32, width = printed.widthBytes * 8 + 2 * border;
  const int height = static_cast<int>(printed.rows.size()) - from + 2 * border;
  std::string image = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  const size_t start = image.size();
  image.append(static_cast<size_t>(width) * height, '\xff');
  for (int y = from; y < static_cast<int>(printed.rows.size()); y++)
    for (int x = 0; x < printed.widthBytes * 8; x++)
      if (Dot(printed.rows[y], x)) image[start + (y - from + border) * width + x + border] = 0;
  FILE* file = fopen(pgm.c_str(), "wb");
  fwrite(image.data(), 1, image.size(), file);
  fclose(file);
  // zbar's D-Bus client may complain on the same output: the code is the last line.
  std::string text = Shell("zbarimg --raw -q " + Quote(pgm) + " 2>/dev/null").output;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}
