// escpos-listing: what it shows for a captured printer stream.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filter_runner.h"
#include "shell.h"

namespace {

// Runs the built tool on a capture holding the stream's bytes and returns what it wrote to
// standard output. The flags go to the shell unquoted, ahead of the capture's path, so one string
// can carry several options. A non-zero exit fails the calling test but still returns the text
// read so far.
std::string List(const std::string& stream, const std::string& flags = "") {
  TempPath capture;
  capture.Write(stream);
  const std::string command =
      std::string(FILTER_BIN_DIR "/escpos-listing ") + flags + " " + capture.path();
  FILE* pipe = popen(command.c_str(), "r");
  std::string listing;
  char buffer[4096];
  // Appending by count keeps NUL bytes in the listing. Reading to the end before pclose also
  // matters: closing the pipe early could stop the tool in the middle of a write.
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  return listing;
}

TEST(EscposListing, NamesEachCommandAndShowsTextAsText) {
  // A stream holding a NUL is built with an explicit length, since the plain constructor would
  // stop there: GS V B 0 needs its 4. A literal is split where a hex digit follows an escape, as
  // "\x1b" "E", because \x1bE would be read as one escape. In the expected text the bytes are
  // padded to 14 columns; from five bytes on, a single space follows them.
  const struct {
    std::string stream, listing;
  } cases[] = {
      {"\x1b@\x12#\x1f",
       "1B 40         ESC @: initialise\n12 23 1F      DC2 # 31: print density\n"},
      {"\x12T", "12 54         DC2 T: print self-test page\n"},
      {"\x10\x04\x01\x10\x04\x04",
       "10 04 01      DLE EOT 1: real-time status request, printer\n"
       "10 04 04      DLE EOT 4: real-time status request, roll paper sensor\n"},
      {std::string("\x1dVB\0", 4), "1D 56 42 00   GS V B 0: feed and partial cut\n"},
      {"\x1b"
       "E\x01TOTAL 7.00\n",
       "1B 45 01      ESC E 1: emphasis\ntext          \"TOTAL 7.00\"\n0A            LF: print and "
       "line feed\n"},
      {"\x1b"
       "a\x01\x1d!\x11",
       "1B 61 01      ESC a 1: justification\n1D 21 11      GS ! 17: character size\n"},
      {std::string("\x07\xff\0", 3),
       "07            BEL: unknown command byte\nFF            byte: not ASCII, a code-page "
       "character\n"
       "00            NUL: unknown command byte\n"},
      {"\x1b", "1B            ESC: unknown command byte, cut short\n"},
      {std::string("\x1dv0\0\x02\0\x03\0", 8) + std::string(6, '\xff') + "\x1bJ\x18",
       "1D 76 30 00 02 00 03 00 GS v 0 0 2 0 3 0: raster bit image, 16 x 3 dots\n"
       "1B 4A 18      ESC J 24: feed dots\n"},
      {std::string("\x1dv0\0\x48\0\xff\0", 8) + "xx",
       "1D 76 30 00 48 00 FF 00 GS v 0 0 72 0 255 0: raster bit image, 576 x 255 dots, cut short\n"},
      {std::string("\x1bp\0\x19\xfa\x1bt\x13", 8),
       "1B 70 00 19 FA ESC p 0 25 250: cash drawer pulse, pin 2, 50 ms on, 500 ms off\n"
       "1B 74 13      ESC t 19: code table\n"},
      {"", ""},
  };
  // Comparing the whole listing also catches surplus lines. For the raster of 2 bytes by 3 rows,
  // exactly 6 data bytes must be skipped for ESC J to come next; 72 bytes by 255 rows with only
  // "xx" behind it is cut short.
  for (const auto& c : cases) EXPECT_EQ(List(c.stream), c.listing) << ToHex(c.stream);
}

// What a POS stream holds, a command a line, each by its length: images (ESC *, GS ( L, GS v 0 in
// its modes), 2D codes and barcodes with their lengths, the real-time commands, the drawer with its
// pin and times. Data that spells commands (a cut, a reset, a status request, a line feed) is never
// listed as them.
TEST(EscposListing, ReadsWhatAPosStreamHolds) {
  // The data lengths are worked out differently per command. ESC * 33 takes 3 bytes a column, so 2
  // columns swallow the 6 bytes that spell a cut and a reset, and "ok" is text again. GS ( L and
  // GS ( k count the bytes after their length field: 8 is 3 of header and 5 to encode. GS k 73
  // gives its length, while GS k 4 runs to a NUL, which the 4 bytes listed leave out.
  const struct {
    std::string stream, listing;
  } cases[] = {
      {std::string("\x1b*\x21\x02\x00\x1dVB\x00\x1b@", 11) + "ok",
       "1B 2A 21 02 00 ESC * 33 2 0: bit image, 2 columns of 24 dots, double density\n"
       "text          \"ok\"\n"},
      {std::string("\x1b*\x00\x03\x00\x0a\x10\x04", 8),
       "1B 2A 00 03 00 ESC * 0 3 0: bit image, 3 columns of 8 dots, single density\n"},
      {std::string("\x1d(L\x0e\x00\x30\x70\x30\x01\x01\x31\x10\x00\x02\x00\x10\x04\x01\x0a", 19) +
           std::string("\x1d(L\x02\x00\x30\x32", 7),
       "1D 28 4C 0E 00 GS ( L 14 0: graphics, store raster graphics, 16 x 2 dots, 14 bytes\n"
       "1D 28 4C 02 00 GS ( L 2 0: graphics, print the stored graphics, 2 bytes\n"},
      {std::string("\x1d(k\x08\x00\x31\x50\x30" "A\nB\x1bi", 13) + std::string("\x1d(k\x03\x00\x31\x51\x30", 8),
       "1D 28 6B 08 00 GS ( k 8 0: 2D code, QR code, store data, 8 bytes (5 to encode)\n"
       "1D 28 6B 03 00 GS ( k 3 0: 2D code, QR code, print, 3 bytes\n"},
      {std::string("\x1d(k\x05\x00\x30\x50\x30" "AB", 10),
       "1D 28 6B 05 00 GS ( k 5 0: 2D code, PDF417, store data, 5 bytes (2 to encode)\n"},
      {std::string("\x1dkI\x04{B\x1bi", 8) + std::string("\x1dk\x04*A\n*\0", 8) + "\n",
       "1D 6B 49 04   GS k 73 4: barcode, CODE128, 4 bytes\n"
       "1D 6B 04      GS k 4: barcode, CODE39, 4 bytes\n0A            LF: print and line feed\n"},
      {std::string("\x10\x05\x02\x10\x05\x01\x10\x14\x01\x01\x03\x10\x14\x02\x01\x08", 16),
       "10 05 02      DLE ENQ 2: real-time request to the printer, recover after clearing the "
       "buffers\n"
       "10 05 01      DLE ENQ 1: real-time request to the printer, recover and print again from "
       "the line of the error\n"
       "10 14 01 01 03 DLE DC4 1 1 3: real-time cash drawer pulse, pin 5, 300 ms on\n"
       "10 14 02 01 08 DLE DC4 2 1 8: real-time power-off sequence\n"},
      {std::string("\x1bp\x01\x32\x64\x1bp\x30\x19\xfa", 10),
       "1B 70 01 32 64 ESC p 1 50 100: cash drawer pulse, pin 5, 100 ms on, 200 ms off\n"
       "1B 70 30 19 FA ESC p 48 25 250: cash drawer pulse, pin 2, 50 ms on, 500 ms off\n"},
      {std::string("\x1dv0\x02\x01\x00\x02\x00\x10\x04", 10) +
           std::string("\x1dv0\x03\x01\x00\x01\x00\xff", 9),
       "1D 76 30 02 01 00 02 00 GS v 0 2 1 0 2 0: raster bit image, 8 x 2 dots, double height, "
       "printed 8 x 4\n"
       "1D 76 30 03 01 00 01 00 GS v 0 3 1 0 1 0: raster bit image, 8 x 1 dots, quadruple, printed "
       "16 x 2\n"},
      {std::string("\x1dV\x41\x03\x1dV\x31", 7),
       "1D 56 41 03   GS V A 3: feed and full cut\n1D 56 31      GS V 49: partial cut\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.stream), c.listing) << ToHex(c.stream);
}

// The picture: the model's roll, the head's dots one pixel a dot between its margins (32 at
// 80 mm, 40 at 58 mm), black on white, fed rows white; the listing says what it drew.
TEST(EscposListing, DrawsTheReceiptAsAPng) {
  // The widths are the head's dots plus both margins: 576 + 2 x 32 = 640 and 384 + 2 x 40 = 464.
  const struct {
    const char* flags;
    int width, margin;
  } cases[] = {{"", 640, 32}, {"--model vorn_58mm", 464, 40}};
  for (const auto& c : cases) {
    TempPath picture;
    // Six rows in all: two from the first raster, one byte wide (0x81 is #......#, 0x0F is
    // ....####), three white ones fed by ESC J 3, and one from the second raster, two bytes wide.
    const std::string stream = "\x1b@" + std::string("\x1dv0\0\x01\0\x02\0", 8) + "\x81\x0f" +
                               "\x1bJ\x03" + std::string("\x1dv0\0\x02\0\x01\0", 8) + "\xff\x01";
    const std::string listing = List(stream, "--png " + picture.path() + " " + c.flags);
    // With no --model the tool draws for vorn_80mm. GS v 0 occurs twice in the stream but is named
    // once.
    EXPECT_NE(listing.find("\npicture " + picture.path() + " (" +
                           (c.margin == 32 ? "vorn_80mm" : "vorn_58mm") +
                           "): draws ESC @, GS v 0, ESC J\n"),
              std::string::npos)
        << listing;
    FILE* in = fopen(picture.path().c_str(), "rb");
    // Fatal, because libpng would go on to read from a null file.
    ASSERT_NE(in, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    // Packing gives samples of less than 8 bits a byte each, so that rows[y][x] is one pixel. It
    // does not scale them, so the test for 255 below also needs white stored as 255.
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    ASSERT_EQ(png_get_image_width(png, info), static_cast<unsigned>(c.width));
    // The size has to hold before the loops index the rows by it.
    ASSERT_EQ(png_get_image_height(png, info), 6u);
    png_bytepp rows = png_get_rows(png, info);
    std::vector<std::string> seen;
    size_t white = 0;
    for (int y = 0; y < 6; y++) {
      std::string row;
      for (int x = 0; x < c.width; x++) {
        // Both rasters start at the left margin and the wider is 16 dots, so ink belongs only in
        // these columns.
        const bool inDrawing = x >= c.margin && x < c.margin + 16;
        if (inDrawing) row += rows[y][x] ? '.' : '#';
        white += !inDrawing && rows[y][x] == 255;
      }
      seen.push_back(row);
    }
    // This frees the rows too; the checks below use the copies in seen.
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(in);
    EXPECT_EQ(seen, (std::vector<std::string>{"#......#........", "....####........",
                                              "................", "................",
                                              "................", "########.......#"}));
    // Margins and unused paper must be pure white: 6 x 624 = 3744 pixels at 80 mm, 6 x 448 = 2688
    // at 58 mm.
    EXPECT_EQ(white, 6u * (c.width - 16));
  }
}

// What the picture cannot show, a line each, once.
TEST(EscposListing, SaysOnceWhatThePictureLeavesOut) {
  TempPath picture;
  // DC2 T and ESC { each come twice, with printed lines between, so a repeat would show up as a
  // further line.
  const std::string listing =
      List("\x1b@\x12T\x1b{\x01Sale\n\x1b{\x01Paid\n\x12T", "--png " + picture.path());
  EXPECT_NE(listing.find("): draws ESC @, LF\npicture leaves out DC2 T: print self-test page\n"
                         "picture leaves out ESC {: upside-down printing\n"),
            std::string::npos)
      << listing;
  // The last such line must start exactly one DC2 T line after the first, which leaves room for
  // two and no more.
  EXPECT_EQ(listing.find("picture leaves out"), listing.rfind("picture leaves out") -
                                                    std::string("picture leaves out DC2 T: print "
                                                                "self-test page\n").size());
  // Run through Shell, as List would fail the test on the non-zero exit expected here.
  const Command unknown =
      Shell(FILTER_BIN_DIR "/escpos-listing --png " + picture.path() + " --model vorn_99mm /dev/null");
  EXPECT_NE(unknown.status, 0);
  EXPECT_EQ(unknown.output, "escpos-listing: cannot write " + picture.path() + " on model vorn_99mm\n");
}

// The development guide's picture is what the tool draws of the example stream today.
TEST(EscposListing, TheReadmesReceiptIsTheToolsPicture) {
  TempPath picture;
  List(ReadFile(SOURCE_DIR "/examples/till-receipt.escpos"),
       "--png " + picture.path() + " --model vorn_58mm");
  const auto pixels = [](const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> grey;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
      image.format = PNG_FORMAT_GRAY;
      grey.resize(PNG_IMAGE_SIZE(image));
      png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr);
    }
    return std::make_pair(image.width, grey);
  };
  const auto drawn = pixels(picture.path());
  EXPECT_EQ(drawn.first, 464u);
  EXPECT_GT(drawn.second.size(), 464u * 400);
  EXPECT_TRUE(drawn == pixels(SOURCE_DIR "/examples/till-receipt.png"))
      << "examples/make-till-receipt and docs/development.md's command make it again";
}

}  // namespace
