// The dither study's pictures, made here and the same on every run: ink levels, 0 white, 255 black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> ink;
  uint8_t& at(int x, int y) { return ink[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

// A full ramp, a highlight ramp (0 to 64) and a shadow ramp (191 to 255), 576 dots wide.
Picture Gradient();
// Synthetic: smooth shading, a shaded disc and a soft-edged block, a textured band, grain.
Picture Photo();
// Black lines 0.5 to 2.5 dots wide (straight and slanted), 20 % and 40 % fills, a black ring.
Picture Logo();
// `text` as a QR code, `module` dots a module, `ink` on `ground`, its edges anti-aliased.
Picture GreyQr(const std::string& text, double module, uint8_t ink, uint8_t ground);
// `text` as a Code 128 bar code, the same way.
Picture GreyCode128(const std::string& text, double module, uint8_t ink, uint8_t ground);
// Lines of black anti-aliased text in DejaVu Sans at `points` and 203 dpi.
Picture Text(const std::vector<std::string>& lines, double points);
