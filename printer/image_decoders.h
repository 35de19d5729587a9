// PNG and JPEG decoders to 8-bit grey, the whole image in one allocation.
#pragma once

#include <cstdint>
#include <vector>

#include "image_page.h"

// Whether the first bytes are a PNG's signature, or a JPEG's start of image.
bool IsPng(const uint8_t* start, size_t length);
bool IsJpeg(const uint8_t* start, size_t length);
// `start` holds the first bytes, already read from `source`.
bool DecodePng(const ImageSource& source, const uint8_t* start, size_t length, GreyImage& image,
               char (&error)[256]);
bool DecodeJpeg(const ImageSource& source, const uint8_t* start, size_t length, GreyImage& image,
                char (&error)[256]);
