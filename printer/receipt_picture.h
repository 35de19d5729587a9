// A receipt as a picture of the paper: the head's dots row after row, one pixel a dot, the roll's
// edges beside them, and marks for what the printer does without printing (a cut, a drawer pulse).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "printer_models.h"

enum class ReceiptMarkKind : uint8_t { Cut, Drawer };

struct ReceiptMark {
  long row;
  ReceiptMarkKind kind;
  int pin;  // the drawer's: 2 or 5
};

struct ReceiptPicture {
  int headDots = 0;
  int marginDots = 0;  // the paper beside the head, at each side
  int rowBytes = 0;
  long rows = 0;
  long maxRows = 0;           // 3 m of paper: what comes later is not drawn
  std::vector<uint8_t> dots;  // rows of rowBytes, 1 = black, the leftmost dot in the top bit
  std::vector<ReceiptMark> marks;
  bool cutOff = false;  // more came than maxRows
};

inline constexpr int kDrawerMarkRows = 26;

void StartReceiptPicture(ReceiptPicture& picture, const PrinterModel& model);
// A white row added at the end, for the caller to draw on; nullptr when the picture is full.
uint8_t* AddPictureRow(ReceiptPicture& picture);
void AddWhiteRows(ReceiptPicture& picture, long count);
void AddPictureMark(ReceiptPicture& picture, ReceiptMarkKind kind, int pin);
inline bool PictureDot(const ReceiptPicture& picture, long row, int x) {
  return picture.dots[static_cast<size_t>(row) * picture.rowBytes + x / 8] & (0x80 >> (x % 8));
}

// 8-bit grey: white paper, black dots, the marks in grey; written out in pieces.
bool WriteReceiptPng(const ReceiptPicture& picture,
                     void (*write)(void* context, const uint8_t* bytes, size_t length),
                     void* context);
