// An MP3 stream decoded from memory to interleaved 16-bit stereo at 44100 Hz (libmpg123,
// which resamples other rates and doubles mono), with sample-exact seeking.
//
// Units: positions in stereo frames from the start of the decoded stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class Mp3Decoder {
 public:
  // Opens `length` bytes at `data`, which must outlive the decoder. Null when they are not
  // an MP3 stream.
  static std::unique_ptr<Mp3Decoder> Open(const void* data, size_t length);
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Decodes up to `frames` frames into `out`; fewer only at the end of the stream.
  size_t Read(int16_t* out, size_t frames);
  bool Seek(uint64_t frame);
  uint64_t Position() const { return position_; }

 private:
  struct Source {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t offset = 0;
  };
  Mp3Decoder() = default;
  static ssize_t ReadSource(void* source, void* buffer, size_t bytes);
  static off_t SeekSource(void* source, off_t offset, int whence);

  struct mpg123_handle_struct* handle_ = nullptr;
  Source source_;
  uint64_t position_ = 0;
};
