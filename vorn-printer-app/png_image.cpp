// PNG images, decoded here with libpng: PAPPL 1.3's own PNG filter loops for ever on a truncated
// file. An image no wider than the head prints a pixel to a dot; a wider one is fitted to the head.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "print_job.h"
#include "raster_encoder.h"

namespace {

struct Decoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char error[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* decoder = static_cast<Decoder*>(png_get_error_ptr(png));
  snprintf(decoder->error, sizeof decoder->error, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// 8-bit grey whatever the file holds, transparency on white paper.
void AskForGrey(png_structp png, png_infop info) {
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_tRNS_to_alpha(png);
  png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  png_color_16 white{};
  white.red = white.green = white.blue = white.gray = 255;
  png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// A row of `width` pixels added into `to` columns (the box filter); `counts` counts the pixels.
void AddToColumns(const uint8_t* row, png_uint_32 width, int to, std::vector<unsigned>& sums,
                  std::vector<unsigned>& counts) {
  for (png_uint_32 x = 0; x < width; x++) {
    const size_t column = x * static_cast<png_uint_32>(to) / width;
    sums[column] += row[x];
    counts[column]++;
  }
}

}  // namespace

bool PrintPng(pappl_job_t* job, pappl_device_t* device, void*) {
  FILE* file = fopen(papplJobGetFilename(job), "rb");
  if (file == nullptr) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to open the job file.");
    return false;
  }
  Decoder decoder;
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  // Set before the decoder can jump back, so that its error finds them whole.
  volatile bool started = false, printed = false;
  std::vector<uint8_t> image;   // the whole picture when it is interlaced, else one row
  std::vector<uint8_t> row;     // a shrunk row
  std::vector<png_bytep> rows;  // the interlaced picture's rows
  std::vector<unsigned> sums, counts;
  decoder.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoder, OnError, OnWarning);
  decoder.info = decoder.png ? png_create_info_struct(decoder.png) : nullptr;
  if (decoder.info != nullptr && setjmp(png_jmpbuf(decoder.png)) == 0) {
    png_init_io(decoder.png, file);
    png_set_user_limits(decoder.png, 1 << 16, 1 << 20);
    png_read_info(decoder.png, decoder.info);
    AskForGrey(decoder.png, decoder.info);
    const png_uint_32 width = png_get_image_width(decoder.png, decoder.info);
    const png_uint_32 height = png_get_image_height(decoder.png, decoder.info);
    const bool interlaced = png_get_interlace_type(decoder.png, decoder.info) != PNG_INTERLACE_NONE;
    image.resize(static_cast<size_t>(width) * (interlaced ? height : 1));
    started = RasterJobStart(job, options, device) && RasterPageStart(job, options, device, 1);
    const int head = HeadDotsFor(options);
    const bool shrink = width > static_cast<png_uint_32>(head);
    sums.assign(static_cast<size_t>(head), 0);
    counts.assign(static_cast<size_t>(head), 0);
    row.resize(static_cast<size_t>(head));
    if (interlaced) {
      for (png_uint_32 at = 0; at < height; at++)
        rows.push_back(image.data() + static_cast<size_t>(at) * width);
      png_read_image(decoder.png, rows.data());
    }
    unsigned y = 0;
    for (png_uint_32 source = 0; source < height && !papplJobIsCanceled(job); source++) {
      uint8_t* pixels = image.data() + (interlaced ? static_cast<size_t>(source) * width : 0);
      if (!interlaced) png_read_row(decoder.png, pixels, nullptr);
      if (!shrink) {
        RasterGreyRow(job, pixels, static_cast<int>(width), y++);
        continue;
      }
      AddToColumns(pixels, width, head, sums, counts);
      // The rows that map onto one output row: the same ratio as the columns.
      if (static_cast<uint64_t>(y + 1) * width > static_cast<uint64_t>(source + 1) * head &&
          source + 1 < height)
        continue;
      for (int x = 0; x < head; x++)
        row[x] = static_cast<uint8_t>(sums[x] / (counts[x] ? counts[x] : 1));
      RasterGreyRow(job, row.data(), head, y++);
      sums.assign(sums.size(), 0);
      counts.assign(counts.size(), 0);
    }
    printed = true;
  }
  if (started) {
    RasterPageEnd(job, options, device, 1);
    RasterJobEnd(job, options, device);
  }
  if (!printed)
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The PNG image is damaged: %s.",
                decoder.error[0] ? decoder.error : "not a PNG file");
  png_destroy_read_struct(&decoder.png, &decoder.info, nullptr);
  fclose(file);
  papplJobDeletePrintOptions(options);
  return printed;
}
