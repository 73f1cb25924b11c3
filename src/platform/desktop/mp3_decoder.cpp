// The MP3 decoder over libmpg123, reading from memory through replaced I/O.
#include "platform/desktop/mp3_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr long DecodedRate = 44100;
constexpr size_t BytesPerFrame = 2 * sizeof(int16_t);

}  // namespace

// Plays the part of read() over the memory block. The count is cut to what is left, so a request
// at the end copies nothing and returns 0, which libmpg123 takes as the end of the file.
ssize_t Mp3Decoder::ReadSource(void* handle, void* buffer, size_t bytes) {
  auto* source = static_cast<Source*>(handle);
  const size_t count = std::min(bytes, source->length - source->offset);
  std::memcpy(buffer, source->data + source->offset, count);
  source->offset += count;
  return static_cast<ssize_t>(count);
}

// Plays the part of lseek(). A target equal to the length is allowed, and the next read then
// returns 0; a target outside the block returns -1 and leaves the offset as it was.
off_t Mp3Decoder::SeekSource(void* handle, off_t offset, int whence) {
  auto* source = static_cast<Source*>(handle);
  off_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off_t>(source->offset);
  else if (whence == SEEK_END) base = static_cast<off_t>(source->length);
  else if (whence != SEEK_SET) return -1;
  const off_t target = base + offset;
  if (target < 0 || target > static_cast<off_t>(source->length)) return -1;
  source->offset = static_cast<size_t>(target);
  return target;
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::Open(const void* data, size_t length) {
  if (!data || length == 0) return nullptr;
  std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder);
  // libmpg123 is given the address of this member as its I/O handle below, so the decoder object
  // must not move while the handle is open.
  decoder->source_ = Source{static_cast<const uint8_t*>(data), length, 0};
  int error = MPG123_OK;
  decoder->handle_ = mpg123_new(nullptr, &error);
  if (!decoder->handle_) return nullptr;
  mpg123_handle* handle = decoder->handle_;
  // Quiet: a damaged frame is skipped, not reported on the terminal of a running show.
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clears every output format first, so the one enabled next is the only one left and the library
  // has to convert to it.
  mpg123_format_none(handle);
  if (mpg123_format(handle, DecodedRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_replace_reader_handle(handle, &ReadSource, &SeekSource, nullptr) != MPG123_OK ||
      mpg123_open_handle(handle, &decoder->source_) != MPG123_OK)
    return nullptr;
  // A whole scan makes seeks sample-exact; from memory it takes a few milliseconds.
  if (mpg123_scan(handle) != MPG123_OK) return nullptr;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) return nullptr;
  return decoder;
}

Mp3Decoder::~Mp3Decoder() {
  if (!handle_) return;
  mpg123_close(handle_);
  mpg123_delete(handle_);
}

size_t Mp3Decoder::Read(int16_t* out, size_t frames) {
  size_t done = 0;
  while (done < frames) {
    size_t bytes = 0;
    // `done` counts frames while `out` points at single samples, hence the factor 2: after 100
    // frames the next sample goes to out[200].
    const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out + done * 2),
                                   (frames - done) * BytesPerFrame, &bytes);
    done += bytes / BytesPerFrame;
    // A format notice is not the end, so reading goes on. Bytes that came with a final result are
    // already counted above.
    if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && bytes > 0)) continue;
    if (result != MPG123_OK) break;  // the end, or a stream that cannot go on
  }
  position_ += done;
  return done;
}

bool Mp3Decoder::Seek(uint64_t frame) {
  // The position follows the frame the library says it reached, not the one asked for; a failed
  // seek leaves it unchanged.
  const off_t reached = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
  if (reached < 0) return false;
  position_ = static_cast<uint64_t>(reached);
  return true;
}
