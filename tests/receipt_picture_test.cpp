// The renderer on what the filters send: a raster job's picture holds the printed dots exactly,
// a text job's reads back as its text, its codes scan.
#include <gtest/gtest.h>

#include <memory>

#include "filter_runner.h"
#include "printed_raster.h"
#include "receipt_documents.h"
#include "receipt_render.h"
#include "shell.h"

namespace {

// Takes the whole stream in one call between start and finish, with its length given because
// printer commands carry zero bytes. The picture is read only after the finish.
std::unique_ptr<ReceiptRender> Render(const std::string& stream) {
  auto render = std::make_unique<ReceiptRender>();
  StartReceiptRender(*render, kDefaultPrinterModel);
  RenderEscPos(*render, reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
  FinishReceiptRender(*render);
  return render;
}

// The picture as a PNG file in `folder`, then what `tool` reads in it (its messages left out).
std::string ReadBack(const ReceiptRender& render, const std::filesystem::path& folder,
                     const std::string& tool, const std::string& arguments = "") {
  // In the raster test this replaces the source PNG of the same name; the filter has run by then,
  // so the tool can read only the rendered picture.
  FILE* out = fopen((folder / "receipt.png").c_str(), "wb");
  // The callback captures nothing: the open file reaches it as its first argument, from `out`.
  WriteReceiptPng(
      render.picture,
      [](void* file, const uint8_t* bytes, size_t length) {
        fwrite(bytes, 1, length, static_cast<FILE*>(file));
      },
      out);
  // Closed before the tool starts, so that no bytes are still in the buffer when it reads the
  // file.
  fclose(out);
  return ReadBackWith(tool + " " + Quote(folder / "receipt.png") + " " + arguments);
}

TEST(ReceiptPicture, ARasterJobsPictureHoldsItsDotsExactly) {
  const std::filesystem::path folder = MakeTempDir("receipt-picture");
  WriteLongReceiptPng(folder / "receipt.png", 500, 700, "https://vorn.example/r/42");
  const FilterResult run = RunFilterOn(
      ReadFile(folder / "receipt.png"),
      {.program = "imagetovorn", .options = "Cut=CutMedia", .environment = {"PPD=" BUILT_PPD}});
  ASSERT_EQ(run.exitStatus, 0) << run.messages;
  const PrintedRaster printed = DecodePrintedRaster(run.printer);
  const auto render = Render(run.printer);
  // Without this, a stream that decodes to no rows would pass the comparison below with nothing
  // compared.
  ASSERT_GT(printed.rows.size(), 600u);
  // The printed rows, then the cut's line.
  ASSERT_EQ(render->picture.rows, static_cast<long>(printed.rows.size()) + 1);
  // Counted and checked once, so that a shifted picture gives one failure and not one for each
  // dot. Dot is false past a row's bytes, so the picture must be white there too.
  long differing = 0;
  for (size_t y = 0; y < printed.rows.size(); y++)
    for (int x = 0; x < kDefaultPrinterModel.headDots; x++)
      differing += Dot(printed.rows[y], x) != PictureDot(render->picture, static_cast<long>(y), x);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(render->picture.marks.size(), 1u);
  EXPECT_EQ(render->notDrawn, std::vector<std::string>{});
  EXPECT_EQ(ReadBack(*render, folder, "zbarimg -q --raw"), "https://vorn.example/r/42");
  std::filesystem::remove_all(folder);
}

// ESC/POS in a text job, framed by the filter: the text reads back, the barcode and the QR code
// scan, the drawer's mark is there.
TEST(ReceiptPicture, ATextJobReadsBackAndItsCodesScan) {
  const std::filesystem::path folder = MakeTempDir("receipt-picture");
  // Each length of 8 is given because of the zero byte inside, and the literals are split after it
  // since "\0" followed by "1" would read as one octal escape. The second command's count is 0x12
  // = 18: the 3 bytes "1P0" and the 15 of the text.
  const std::string qr = std::string(
                             "\x1d(k\x03\0"
                             "1C\x06",
                             8) +
                         std::string(
                             "\x1d(k\x12\0"
                             "1P0",
                             8) +
                         "VORN-42-RECEIPT" +
                         std::string(
                             "\x1d(k\x03\0"
                             "1Q0",
                             8);
  // ESC stands in a literal of its own because "\x1ba" would take the "a" as a hex digit. The
  // barcode's 0x0d is its count of 13 digits.
  const std::string job =
      "\x1b"
      "a\x01\x1d!\x11"
      "Vorn Cafe\n\x1d!" +
      std::string(1, '\0') +
      "\x1b"
      "a" +
      std::string(1, '\0') + "Espresso\nCroissant\n" +
      "\x1b"
      "a\x01\x1dh\x50\x1dkC\x0d"
      "4006381333931\n";
  TempPath text;
  text.Write(job);
  const FilterResult run = RunFilter({.program = "texttovorn",
                                      .options = "Cut=CutMedia CashDrawer=CashDrawerAfter",
                                      .jobFile = text.path(),
                                      .environment = {"PPD=" BUILT_PPD}});
  ASSERT_EQ(run.exitStatus, 0) << run.messages;
  const auto render = Render(run.printer);
  // The 28 characters are 10 + 9 + 9, line ends included; what tesseract makes of the barcode
  // below is left out.
  EXPECT_EQ(
      ReadBack(*render, folder, "OMP_THREAD_LIMIT=1 tesseract", "stdout --psm 6").substr(0, 28),
      "Vorn Cafe\nEspresso\nCroissant");
  EXPECT_EQ(ReadBack(*render, folder, "zbarimg -q"), "EAN-13:4006381333931");
  // The last 4 bytes are the cut, taken off so that the QR code lands on the same receipt. The
  // barcode is still above it, hence EAN-13 is disabled in the scan.
  const auto withQr = Render(run.printer.substr(0, run.printer.size() - 4) + qr);
  EXPECT_EQ(ReadBack(*withQr, folder, "zbarimg -q --raw -Sean13.disable"), "VORN-42-RECEIPT");
  ASSERT_EQ(render->picture.marks.size(), 2u);
  EXPECT_EQ(render->picture.marks[0].kind, ReceiptMarkKind::Drawer);
  EXPECT_EQ(render->picture.marks[1].kind, ReceiptMarkKind::Cut);
  std::filesystem::remove_all(folder);
}

}  // namespace
