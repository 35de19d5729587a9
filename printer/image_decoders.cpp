// The PNG decoder (libpng) and the JPEG decoder (libjpeg), each with its errors caught: a damaged
// file ends the job, never the process.
#include "image_decoders.h"

// jpeglib.h needs FILE declared before it.
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

// The bytes already read first, then the source's.
struct Reader {
  ImageSource source;
  // Borrowed, not copied: the caller's bytes have to stay in place until decoding ends.
  const uint8_t* start;
  size_t length, at;
};

// Hands out at most what is left of the start bytes, even when more was asked: with 8 of them, a
// call for 4096 returns 8. Callers must take short reads. The source's 0 or negative result passes
// through.
long ReadSome(Reader& reader, uint8_t* data, size_t size) {
  if (reader.at < reader.length) {
    const size_t given = std::min(size, reader.length - reader.at);
    memcpy(data, reader.start + reader.at, given);
    reader.at += given;
    return static_cast<long>(given);
  }
  return reader.source.read(reader.source.context, data, size);
}

// libjpeg keeps all of a progressive file's coefficients while it decodes it: held to this much,
// so that with the image itself and the process it stays well under 150 MB.
constexpr long kMaxDecoderBytes = 64L << 20;

void SayTooLarge(long width, long height, const char* format, char (&error)[256]) {
  snprintf(error, sizeof error, "The %s image is too large: %ld x %ld pixels.", format, width,
           height);
}

// Dividing keeps the test from overflowing: at height 20000 the widest allowed is 33554432 / 20000
// = 1677. The checks for zero come first, to guard the division, and an empty image is refused as
// well. `error` is written only on refusal.
bool TooLarge(long width, long height, const char* format, char (&error)[256]) {
  if (width > 0 && height > 0 && width <= kMaxImagePixels / height) return false;
  SayTooLarge(width, height, format, error);
  return true;
}

// PNG

struct PngState {
  Reader reader;
  // Empty until OnPngError fills it; DecodePng words an empty one as "no memory".
  char message[200];
};

// libpng does not allow this handler to return. The message is copied before the jump, since it
// may lie in a stack frame that the jump discards.
void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng takes a return as all `size` bytes delivered, so short reads are gathered here and an
// early end becomes an error.
void ReadPng(png_structp png, png_bytep data, png_size_t size) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  while (size > 0) {
    const long got = ReadSome(state->reader, data, size);
    if (got <= 0) png_error(png, "Read Error");
    data += got;
    size -= static_cast<size_t>(got);
  }
}

// 8-bit grey whatever the file holds, transparency on white paper.
void AskForGrey(png_structp png, png_infop info) {
  png_set_strip_16(png);
  // Pixels of 1, 2 or 4 bits get a byte each; the expansion below then stretches their values to 0
  // to 255.
  png_set_packing(png);
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  png_set_tRNS_to_alpha(png);
  // The 1 converts coloured pixels without a warning or an error; the negative weights select
  // libpng's defaults.
  png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  png_color_16 white{};
  white.red = white.green = white.blue = white.gray = 255;
  // Blending also removes the alpha channel. That leaves one byte a pixel, which the row pointers
  // in DecodePng count on.
  png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
  png_set_interlace_handling(png);
  // Has to follow all the requests above: it fixes the row format that they add up to.
  png_read_update_info(png, info);
}

// JPEG

struct JpegState {
  // Must stay the first member: the callbacks cast `info->err`, which points here, back to the
  // whole JpegState.
  jpeg_error_mgr errors;
  jpeg_source_mgr input;
  jmp_buf jump;
  Reader reader;
  JOCTET buffer[4096];
  char message[JMSG_LENGTH_MAX];
};

// libjpeg does not expect this to return. The text is formatted while the error's parameters are
// still in `info`, then control lands at the setjmp in DecodeJpeg.
void OnJpegError(j_common_ptr info) {
  auto* state = reinterpret_cast<JpegState*>(info->err);
  (*info->err->format_message)(info, state->message);
  longjmp(state->jump, 1);
}

// Warnings are dropped here, so data that libjpeg can patch up decodes on.
void OnJpegMessage(j_common_ptr, int) {}

void StartJpegInput(j_decompress_ptr) {}

// A receipt that ends early is not printed with a grey end, as libjpeg would.
boolean FillJpegInput(j_decompress_ptr info) {
  auto* state = reinterpret_cast<JpegState*>(info->err);
  const long got = ReadSome(state->reader, state->buffer, sizeof state->buffer);
  if (got <= 0) {
    snprintf(state->message, sizeof state->message, "it ends early");
    // This jump bypasses OnJpegError, so the message set above is the one reported.
    longjmp(state->jump, 1);
  }
  info->src->next_input_byte = state->buffer;
  info->src->bytes_in_buffer = static_cast<size_t>(got);
  // Never FALSE, which would suspend the decoder: the scanline loop can thus count on a row from
  // each call.
  return TRUE;
}

// Skips may run past the buffer: with 1000 bytes held and full refills, a count of 10000 goes to
// 9000, 4904, then 808, which is stepped over in the third refill. A skip past the end of the file
// ends in FillJpegInput's jump.
void SkipJpegInput(j_decompress_ptr info, long count) {
  while (count > static_cast<long>(info->src->bytes_in_buffer)) {
    count -= static_cast<long>(info->src->bytes_in_buffer);
    FillJpegInput(info);
  }
  info->src->next_input_byte += count;
  info->src->bytes_in_buffer -= static_cast<size_t>(count);
}

void EndJpegInput(j_decompress_ptr) {}

// Adobe's CMYK JPEGs store the inks inverted: 255 is no ink.
void CmykRowToGrey(const JSAMPLE* cmyk, long width, uint8_t* grey) {
  for (long x = 0; x < width; x++, cmyk += 4) {
    const int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    // The weighted inks, dimmed by black: all four at 255 give 255, k = 0 gives 0, and full cyan
    // alone (c = 0) gives 70 * 255 * 255 / 25500 = 178. The product peaks near 6.5 million, well
    // within an int.
    grey[x] = static_cast<uint8_t>((30 * c + 59 * m + 11 * y) * k / (100 * 255));
  }
}

}  // namespace

bool IsPng(const uint8_t* start, size_t length) {
  // The length test comes first because png_sig_cmp reads all 8 bytes.
  return length >= 8 && png_sig_cmp(start, 0, 8) == 0;
}

bool IsJpeg(const uint8_t* start, size_t length) {
  return length >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

bool DecodePng(const ImageSource& source, const uint8_t* start, size_t length, GreyImage& image,
               char (&error)[256]) {
  PngState state{{source, start, length, 0}, ""};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Declared before setjmp, so that an error's jump does not skip its destructor.
  std::vector<png_bytep> rows;
  // Volatile because they change after setjmp: plain locals could hold stale values after the
  // jump.
  volatile bool decoded = false, tooLarge = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &state, ReadPng);
    // Sides above 65536 wide or 1048576 high already fail in png_read_info; TooLarge then weighs
    // the area.
    png_set_user_limits(png, 1 << 16, 1 << 20);
    png_read_info(png, info);
    AskForGrey(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    if (TooLarge(image.width, image.height, "PNG", error)) {
      tooLarge = true;
    } else {
      image.pixels.resize(static_cast<size_t>(image.width * image.height));
      rows.resize(static_cast<size_t>(image.height));
      for (long y = 0; y < image.height; y++) rows[y] = image.pixels.data() + y * image.width;
      // Takes pointers to all rows at once, since an interlaced file comes back to the same rows
      // in several passes.
      png_read_image(png, rows.data());
      decoded = true;
    }
  }
  // Reached on success, refusal and error alike.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!decoded && !tooLarge)
    snprintf(error, sizeof error, "The PNG image is damaged: %s.",
             state.message[0] ? state.message : "no memory");
  return decoded;
}

bool DecodeJpeg(const ImageSource& source, const uint8_t* start, size_t length, GreyImage& image,
                char (&error)[256]) {
  static_assert(std::is_standard_layout_v<JpegState>);
  auto state = std::make_unique<JpegState>();  // a jmp_buf and 4 KiB: off the stack
  state->reader = {source, start, length, 0};
  state->message[0] = '\0';
  jpeg_decompress_struct info{};
  // Set before the decompressor is created, as creation itself can report an error.
  info.err = jpeg_std_error(&state->errors);
  state->errors.error_exit = OnJpegError;
  state->errors.emit_message = OnJpegMessage;
  std::vector<JSAMPLE> cmyk;
  volatile bool created = false, decoded = false, tooLarge = false;
  if (setjmp(state->jump) == 0) {
    jpeg_create_decompress(&info);
    created = true;
    // Zero bytes in the buffer make libjpeg's first read call FillJpegInput.
    state->input = {nullptr, 0, StartJpegInput, FillJpegInput, SkipJpegInput,
                    jpeg_resync_to_restart, EndJpegInput};
    info.src = &state->input;
    // Where libjpeg has no backing store, needing more than this raises JERR_NO_BACKING_STORE,
    // reported below as too large.
    info.mem->max_memory_to_use = kMaxDecoderBytes;
    jpeg_read_header(&info, TRUE);
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Set between the header, which fills in defaults, and the start, which acts on them. libjpeg
    // turns YCCK into CMYK but neither into grey, so CmykRowToGrey does that.
    info.out_color_space = inks ? JCS_CMYK : JCS_GRAYSCALE;
    image.width = info.image_width;
    image.height = info.image_height;
    // The declared size, before the decoder allocates for it: a progressive file's start takes
    // the coefficients of the whole image.
    if (TooLarge(image.width, image.height, "JPEG", error)) {
      tooLarge = true;
    } else {
      jpeg_start_decompress(&info);
      image.pixels.resize(static_cast<size_t>(image.width * image.height));
      // One row is enough: each is turned to grey before the next is read.
      if (inks) cmyk.resize(static_cast<size_t>(image.width) * 4);
      while (info.output_scanline < info.output_height) {
        JSAMPLE* row = image.pixels.data() + info.output_scanline * image.width;
        JSAMPLE* into = inks ? cmyk.data() : row;
        jpeg_read_scanlines(&info, &into, 1);
        if (inks) CmykRowToGrey(cmyk.data(), image.width, row);
      }
      jpeg_finish_decompress(&info);
      decoded = true;
    }
  }
  // Frees libjpeg's own memory after an error too, but only if creation got through.
  if (created) jpeg_destroy_decompress(&info);
  if (!decoded && !tooLarge && state->errors.msg_code == JERR_NO_BACKING_STORE)
    SayTooLarge(image.width, image.height, "JPEG", error);
  else if (!decoded && !tooLarge)
    snprintf(error, sizeof error, "The JPEG image is damaged: %s.", state->message);
  return decoded;
}
