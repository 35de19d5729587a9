// The encoders are the libraries'; what is ours is the printer's data conventions: GS k CODE128
// data chooses its code sets ({A, {B, {C, code set C's bytes are pairs of digits), CODE39's
// start and stop characters are the printer's, CODABAR's are the data's.
#include "receipt_codes.h"

#include <qrencode.h>
#include <zint.h>

#include <cstdio>
#include <cstring>

namespace {

// What zint is given for the printer's data; the readable text is what the printer prints.
bool ZintInput(BarcodeSystem system, const uint8_t* data, size_t length, unsigned char* input,
               int& inputLength, char* readable, size_t readableSize) {
  size_t out = 0, shown = 0;
  auto show = [&](char c) {
    if (shown + 1 < readableSize) readable[shown++] = c;
  };
  if (system == BarcodeSystem::Code128) {
    bool setC = false;
    for (size_t i = 0; i < length && out < 200; i++) {
      if (data[i] == '{' && i + 1 < length) {
        const uint8_t code = data[++i];
        if (code == 'C') setC = true;
        if (code == 'A' || code == 'B') setC = false;
        if (code != '{') continue;  // a code set or a function character
      }
      if (setC) {
        if (data[i] > 99) return false;
        const char digits[2] = {static_cast<char>('0' + data[i] / 10),
                                static_cast<char>('0' + data[i] % 10)};
        for (char digit : digits) {
          input[out++] = static_cast<unsigned char>(digit);
          show(digit);
        }
        continue;
      }
      input[out++] = data[i];
      show(data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : ' ');
    }
  } else {
    if (system == BarcodeSystem::Code39) show('*');
    for (size_t i = 0; i < length && out < 200; i++) {
      uint8_t c = data[i];
      if (system == BarcodeSystem::Code39 && c == '*') continue;
      if (system == BarcodeSystem::Codabar && c >= 'a' && c <= 'd')
        c = static_cast<uint8_t>(c - 32);
      input[out++] = c;
      show(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ');
    }
    if (system == BarcodeSystem::Code39) show('*');
  }
  readable[shown] = '\0';
  inputLength = static_cast<int>(out);
  return out > 0;
}

// zint's symbology for the system and the data's digits (with their check digit or without);
// 0 for a length that the printer refuses.
int ZintSymbology(BarcodeSystem system, int digits) {
  switch (system) {
    case BarcodeSystem::UpcA:
      return digits == 11 ? BARCODE_UPCA : digits == 12 ? BARCODE_UPCA_CHK : 0;
    case BarcodeSystem::UpcE:
      return digits == 6 || digits == 7 ? BARCODE_UPCE : digits == 8 ? BARCODE_UPCE_CHK : 0;
    case BarcodeSystem::Ean13:
      return digits == 12 ? BARCODE_EANX : digits == 13 ? BARCODE_EANX_CHK : 0;
    case BarcodeSystem::Ean8:
      return digits == 7 ? BARCODE_EANX : digits == 8 ? BARCODE_EANX_CHK : 0;
    case BarcodeSystem::Code39:
      return BARCODE_CODE39;
    case BarcodeSystem::Itf:
      return BARCODE_C25INTER;
    case BarcodeSystem::Codabar:
      return BARCODE_CODABAR;
    case BarcodeSystem::Code93:
      return BARCODE_CODE93;
    case BarcodeSystem::Code128:
      return BARCODE_CODE128;
  }
  return 0;
}

// EAN and UPC: the digits the data gives and the check digit zint adds, as the printer shows them.
void CheckDigitReadable(BarcodeSystem system, const zint_symbol* symbol, char* readable,
                        size_t size) {
  if (system != BarcodeSystem::UpcA && system != BarcodeSystem::UpcE &&
      system != BarcodeSystem::Ean13 && system != BarcodeSystem::Ean8)
    return;
  size_t shown = 0;
  for (const unsigned char* c = symbol->text; *c != '\0' && shown + 1 < size; c++)
    if (*c >= '0' && *c <= '9') readable[shown++] = static_cast<char>(*c);
  readable[shown] = '\0';
}

}  // namespace

bool QrModules(const uint8_t* data, size_t length, int errorLevel, CodeModules& code) {
  static const QRecLevel kLevels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
  QRcode* qr = QRcode_encodeData(static_cast<int>(length), data, 0, kLevels[errorLevel & 3]);
  if (qr == nullptr) return false;
  code.width = code.rows = qr->width;
  for (int i = 0; i < qr->width * qr->width; i++) code.set[i] = qr->data[i] & 1;
  code.readable[0] = '\0';
  QRcode_free(qr);
  return true;
}

bool BarcodeModules(BarcodeSystem system, const uint8_t* data, size_t length, CodeModules& code,
                    char (&error)[128]) {
  unsigned char input[256];
  int inputLength = 0;
  if (!ZintInput(system, data, length, input, inputLength, code.readable, sizeof code.readable)) {
    snprintf(error, sizeof error, "no data it can encode");
    return false;
  }
  zint_symbol* symbol = ZBarcode_Create();
  if (symbol == nullptr) return false;
  symbol->symbology = ZintSymbology(system, inputLength);
  if (symbol->symbology == 0) {
    snprintf(error, sizeof error, "%d digits, which the system does not take", inputLength);
    ZBarcode_Delete(symbol);
    return false;
  }
  const int status = ZBarcode_Encode(symbol, input, inputLength);
  const bool encoded = status < ZINT_ERROR && symbol->width <= kMaxBarcodeModules;
  if (!encoded) snprintf(error, sizeof error, "%s", symbol->errtxt);
  if (encoded) {
    code.width = symbol->width;
    code.rows = 1;
    for (int x = 0; x < symbol->width; x++)
      code.set[x] = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
    CheckDigitReadable(system, symbol, code.readable, sizeof code.readable);
  }
  ZBarcode_Delete(symbol);
  return encoded;
}
