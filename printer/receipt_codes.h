// QR codes and barcodes as modules, from libqrencode and libzint: the renderer scales and places
// them as the printer would.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMaxQrModules = 177;
inline constexpr int kMaxBarcodeModules = 1152;  // zint's widest row

struct CodeModules {
  int width = 0, rows = 0;                     // rows: 1 for a barcode
  uint8_t set[kMaxQrModules * kMaxQrModules];  // row after row, 1 = black
  char readable[256];  // a barcode's human-readable text, as the printer prints it
};

// errorLevel 0-3: L, M, Q, H. False when the data does not fit a QR code.
bool QrModules(const uint8_t* data, size_t length, int errorLevel, CodeModules& code);

// GS k's barcode systems (m of function A; function B's 65 and up are the same less 65).
enum class BarcodeSystem : uint8_t {
  UpcA,
  UpcE,
  Ean13,
  Ean8,
  Code39,
  Itf,
  Codabar,
  Code93,
  Code128
};
// False, with `error` set, for data that the system cannot encode.
bool BarcodeModules(BarcodeSystem system, const uint8_t* data, size_t length, CodeModules& code,
                    char (&error)[128]);
