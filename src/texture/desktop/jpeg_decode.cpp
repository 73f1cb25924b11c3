// JPEG decoding on libjpeg-turbo. Its errors leave through a long jump back into
// DecodeJpeg, so nothing between the jump and its target owns a resource: the pixel memory
// is a plain pointer released on the way out.
#include "texture/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "texture/image_decode.h"

namespace {

struct ErrorExit {
  jpeg_error_mgr manager;  // first, so the library's pointer to it is a pointer to this
  std::jmp_buf target;
  bool headerRead = false;
};

[[noreturn]] void LeaveDecoding(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit*>(info->err)->target, 1); }

// Warnings (level -1) in the pixel data report corrupt or missing data, which the library
// would paper over: they end the decoding like errors. In the header they report junk
// between segments, which is skipped, as stb_image skips it. Trace messages are dropped;
// nothing is printed.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && reinterpret_cast<ErrorExit*>(info->err)->headerRead) LeaveDecoding(info);
}

// The sizes of the frame header, once read (0 before), against the picture bounds.
bool TooLarge(const jpeg_decompress_struct& info) {
  const int64_t width = info.image_width, height = info.image_height;
  return width > ImageMaxSide || height > ImageMaxSide || width * height > ImageMaxPixels;
}

}  // namespace

JpegImage DecodeJpeg(const uint8_t* bytes, size_t size) {
  JpegImage result;
  jpeg_decompress_struct info;
  ErrorExit errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = LeaveDecoding;
  errors.manager.emit_message = OnMessage;
  uint8_t* volatile pixels = nullptr;  // kept across the long jump
  // The frame header may claim too large a picture and the file end before the scan: that
  // is still a picture too large, as the header alone says.
  if (setjmp(errors.target)) {
    result.error = TooLarge(info) ? ImageErrorTooLarge : ImageErrorDecodeFailed;
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    return result;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  errors.headerRead = true;
  if (TooLarge(info)) {
    jpeg_destroy_decompress(&info);
    result.error = ImageErrorTooLarge;
    return result;
  }
  const int64_t width = info.image_width, height = info.image_height;
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t rowBytes = static_cast<size_t>(width) * RgbaBytes;
  pixels = static_cast<uint8_t*>(std::malloc(rowBytes * static_cast<size_t>(height)));
  if (!pixels) {
    jpeg_destroy_decompress(&info);
    result.error = ImageErrorTooLarge;
    return result;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + info.output_scanline * rowBytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  result.width = static_cast<int32_t>(width);
  result.height = static_cast<int32_t>(height);
  result.pixels = pixels;
  return result;
}
