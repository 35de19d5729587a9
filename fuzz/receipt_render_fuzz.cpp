// Fuzzes the receipt renderer on any stream. Oracles: the picture is the same whatever the pieces
// the stream comes in (what it drew, its marks and what it says it left out), it never grows past
// 3 m of paper, and its PNG is written.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "receipt_render.h"

namespace {

std::unique_ptr<ReceiptRender> Render(const PrinterModel& model, const uint8_t* data, size_t size,
                                      size_t piece) {
  auto render = std::make_unique<ReceiptRender>();
  StartReceiptRender(*render, model);
  for (size_t at = 0; at < size; at += piece)
    RenderEscPos(*render, data + at, size - at < piece ? size - at : piece);
  FinishReceiptRender(*render);
  return render;
}

bool SameMarks(const ReceiptPicture& a, const ReceiptPicture& b) {
  if (a.marks.size() != b.marks.size()) return false;
  for (size_t i = 0; i < a.marks.size(); i++)
    if (a.marks[i].row != b.marks[i].row || a.marks[i].kind != b.marks[i].kind ||
        a.marks[i].pin != b.marks[i].pin)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const PrinterModel& model = kPrinterModels[data[0] % std::size(kPrinterModels)];
  const auto whole = Render(model, data + 1, size - 1, size);
  const auto pieces = Render(model, data + 1, size - 1, 1 + data[0] % 7);
  const ReceiptPicture& picture = whole->picture;
  if (picture.rows > picture.maxRows || picture.dots != pieces->picture.dots ||
      picture.rows != pieces->picture.rows || !SameMarks(picture, pieces->picture) ||
      whole->drawn != pieces->drawn || whole->notDrawn != pieces->notDrawn)
    abort();
  size_t written = 0;
  if (!WriteReceiptPng(
          picture,
          [](void* count, const uint8_t*, size_t length) { *static_cast<size_t*>(count) += length; },
          &written) ||
      written == 0)
    abort();
  return 0;
}
