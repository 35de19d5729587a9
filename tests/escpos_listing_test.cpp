// escpos-listing: what it shows for a captured printer stream.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filter_runner.h"
#include "shell.h"

namespace {

std::string List(const std::string& stream, const std::string& flags = "") {
  TempPath capture;
  capture.Write(stream);
  const std::string command =
      std::string(FILTER_BIN_DIR "/escpos-listing ") + flags + " " + capture.path();
  FILE* pipe = popen(command.c_str(), "r");
  std::string listing;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  return listing;
}

TEST(EscposListing, NamesEachCommandAndShowsTextAsText) {
  const struct {
    std::string stream, listing;
  } cases[] = {
      {"\x1b@\x12#\x1f",
       "1B 40         ESC @: initialise\n12 23 1F      DC2 # 31: print density\n"},
      {"\x12T", "12 54         DC2 T: print self-test page\n"},
      {"\x10\x04\x01\x10\x04\x04",
       "10 04 01      DLE EOT 1: status request\n10 04 04      DLE EOT 4: status request\n"},
      {std::string("\x1dVB\0", 4), "1D 56 42 00   GS V B 0: feed and partial cut\n"},
      {"\x1b"
       "E\x01TOTAL 7.00\n",
       "1B 45 01      ESC E 1: emphasis\ntext          \"TOTAL 7.00\"\n0A            LF: line "
       "feed\n"},
      {"\x1b"
       "a\x01\x1d!\x11",
       "1B 61 01      ESC a 1: justification\n1D 21 11      GS ! 17: character size\n"},
      {std::string("\x07\xff\0", 3),
       "07            BEL: unknown command byte\nFF            byte: not ASCII, a code-page "
       "character\n"
       "00            NUL: unknown command byte\n"},
      {"\x1b", "1B            ESC: unknown command byte\n"},
      {std::string("\x1dv0\0\x02\0\x03\0", 8) + std::string(6, '\xff') + "\x1bJ\x18",
       "1D 76 30 00   GS v 0 2 0 3 0: raster band, 16 x 3 dots\n"
       "1B 4A 18      ESC J 24: feed dots\n"},
      {std::string("\x1dv0\0\x48\0\xff\0", 8) + "xx",
       "1D 76 30 00   GS v 0 72 0 255 0: raster band, 576 x 255 dots, cut short\n"},
      {std::string("\x1bp\0\x19\xfa\x1bt\x13", 8),
       "1B 70 00 19 FA ESC p 250: cash drawer pulse\n1B 74 13      ESC t 19: code table\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.stream), c.listing) << ToHex(c.stream);
}

// The picture: the model's roll, the head's dots one pixel a dot between its margins (32 at
// 80 mm, 40 at 58 mm), black on white, fed rows white; the listing says what it drew.
TEST(EscposListing, DrawsTheReceiptAsAPng) {
  const struct {
    const char* flags;
    int width, margin;
  } cases[] = {{"", 640, 32}, {"--model vorn_58mm", 464, 40}};
  for (const auto& c : cases) {
    TempPath picture;
    const std::string stream = "\x1b@" + std::string("\x1dv0\0\x01\0\x02\0", 8) + "\x81\x0f" +
                               "\x1bJ\x03" + std::string("\x1dv0\0\x02\0\x01\0", 8) + "\xff\x01";
    const std::string listing = List(stream, "--png " + picture.path() + " " + c.flags);
    EXPECT_NE(listing.find("\npicture " + picture.path() + " (" +
                           (c.margin == 32 ? "vorn_80mm" : "vorn_58mm") +
                           "): draws ESC @, GS v 0, ESC J\n"),
              std::string::npos)
        << listing;
    FILE* in = fopen(picture.path().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, in);
    png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);
    ASSERT_EQ(png_get_image_width(png, info), static_cast<unsigned>(c.width));
    ASSERT_EQ(png_get_image_height(png, info), 6u);
    png_bytepp rows = png_get_rows(png, info);
    std::vector<std::string> seen;
    size_t white = 0;
    for (int y = 0; y < 6; y++) {
      std::string row;
      for (int x = 0; x < c.width; x++) {
        const bool inDrawing = x >= c.margin && x < c.margin + 16;
        if (inDrawing) row += rows[y][x] ? '.' : '#';
        white += !inDrawing && rows[y][x] == 255;
      }
      seen.push_back(row);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(in);
    EXPECT_EQ(seen, (std::vector<std::string>{"#......#........", "....####........",
                                              "................", "................",
                                              "................", "########.......#"}));
    EXPECT_EQ(white, 6u * (c.width - 16));
  }
}

// What the picture cannot show, a line each, once.
TEST(EscposListing, SaysOnceWhatThePictureLeavesOut) {
  TempPath picture;
  const std::string listing =
      List("\x1b@\x12T\x1b{\x01Sale\n\x1b{\x01Paid\n\x12T", "--png " + picture.path());
  EXPECT_NE(listing.find("): draws ESC @, LF\npicture leaves out DC2 T: print self-test page\n"
                         "picture leaves out ESC {: upside-down printing\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("picture leaves out"), listing.rfind("picture leaves out") -
                                                    std::string("picture leaves out DC2 T: print "
                                                                "self-test page\n").size());
  const Command unknown =
      Shell(FILTER_BIN_DIR "/escpos-listing --png " + picture.path() + " --model vorn_99mm /dev/null");
  EXPECT_NE(unknown.status, 0);
  EXPECT_EQ(unknown.output, "escpos-listing: cannot write " + picture.path() + " on model vorn_99mm\n");
}

// The README's picture is what the tool draws of the example stream today.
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
      << "examples/make-till-receipt and the README's command make it again";
}

}  // namespace
