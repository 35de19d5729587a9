// Images that declare far more pixels than they hold: a few hundred bytes each, as a client that
// means harm sends them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

inline std::string BigEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; i--) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// The start of a progressive colour JPEG declaring `width` x `height` (the chroma at a quarter when
// `subsampled`): its tables, the frame, the first scan's header and a few bytes of it.
inline std::string ProgressiveJpegStart(unsigned width, unsigned height, bool subsampled) {
  std::string jpeg("\xFF\xD8", 2);
  jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
  jpeg += std::string("\xFF\xC2\x00\x11\x08", 5) + BigEndian(height, 2) + BigEndian(width, 2);
  jpeg += std::string("\x03\x01", 2) + (subsampled ? "\x22" : "\x11") + std::string("\x00", 1);
  jpeg += std::string("\x02\x11\x00\x03\x11\x00", 6);
  jpeg += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(16, '\0');
  jpeg += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 14);
  return jpeg + std::string(100, '\0') + "\xFF\xD9";
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
  return BigEndian(static_cast<uint32_t>(data.size()), 4) + body + BigEndian(crc, 4);
}

// A grey PNG's signature and header declaring `width` x `height`, and a token of image data.
inline std::string PngStart(unsigned width, unsigned height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR",
                  BigEndian(width, 4) + BigEndian(height, 4) + std::string("\x08\0\0\0\0", 5)) +
         PngChunk("IDAT", std::string(10, '\0')) + PngChunk("IEND", "");
}
