// escpos-listing: what it shows for a captured printer stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "filter_runner.h"

namespace {

std::string List(const std::string& stream) {
  TempPath capture;
  capture.Write(stream);
  const std::string command = std::string(FILTER_BIN_DIR "/escpos-listing ") + capture.path();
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
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.stream), c.listing) << ToHex(c.stream);
}

}  // namespace
