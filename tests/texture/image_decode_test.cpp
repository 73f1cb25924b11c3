// Picture decoding: the record, the alpha rule, the row order, and refusal of bad files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "texture/image_decode.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

// An uncompressed TGA; `pixels` are RGBA rows, top row first, stored in the order asked.
Bytes MakeTga(int width, int height, int bits, bool storedTopFirst, const std::vector<Rgba>& pixels) {
  // In the last header byte this bit says the first stored row is the top one; when it is clear,
  // the rows run from the bottom up.
  constexpr uint8_t TopOriginBit = 0x20;
  // The low bits of the same byte give the number of alpha bits per pixel, so a 32-bit file must
  // say 8 and a 24-bit file 0.
  const uint8_t alphaBits = bits == 32 ? 8 : 0;
  // Type 2 is uncompressed true colour. Width and height are stored low byte first, and the header
  // is 18 bytes long, so the pixels follow it directly.
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8),
               uint8_t(bits), uint8_t(alphaBits | (storedTopFirst ? TopOriginBit : 0))};
  for (int stored = 0; stored < height; ++stored) {
    // With height 2 stored bottom up, stored row 0 takes picture row 1 and stored row 1 takes
    // picture row 0.
    const int row = storedTopFirst ? stored : height - 1 - stored;
    for (int x = 0; x < width; ++x) {
      const Rgba& p = pixels.at(static_cast<size_t>(row * width + x));
      // TGA keeps its colours as blue, green, red, with alpha last.
      tga.insert(tga.end(), {p[2], p[1], p[0]});
      if (bits == 32) tga.push_back(p[3]);
    }
  }
  return tga;
}

// The picture writer may deliver one file in several pieces, so each call appends to the Bytes
// behind `context` and never replaces what is there.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// `pixels` holds `channels` bytes per pixel, top row first.
Bytes MakePng(int width, int height, int channels, const Bytes& pixels) {
  Bytes png;
  // The last argument is the distance between rows in bytes: 3 RGB pixels make 9, with no padding.
  stbi_write_png_to_func(AppendBytes, &png, width, height, channels, pixels.data(), width * channels);
  return png;
}

Bytes MakeJpeg(int width, int height, const Bytes& rgb) {
  Bytes jpeg;
  stbi_write_jpg_to_func(AppendBytes, &jpeg, width, height, 3, rgb.data(), 90);
  return jpeg;
}

// A 48 x 40 picture with some detail, so its JPEG has a long scan.
Bytes DetailedRgb(int width, int height) {
  Bytes rgb;
  // At 48 x 40 red and green climb evenly to 235 and 234 without wrapping, so they survive lossy
  // compression closely. Blue wraps past 255 and supplies the detail.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {uint8_t(x * 5), uint8_t(y * 6), uint8_t((x ^ y) * 9)});
  return rgb;
}

struct Decoded {
  TextureImage* image;
  int32_t error;
};

// Reads the error code straight after the load, before another call can replace it. The caller
// owns the image and gives it back with txFree.
Decoded Decode(const Bytes& bytes) {
  TextureImage* image = txLoadMemory(bytes.data(), bytes.size());
  return {image, txGetErrorCode()};
}

Rgba PixelAt(const TextureImage& image, int x, int y) {
  // Four bytes per pixel, rows from the top without gaps. The row is widened before multiplying so
  // that the offset is not computed in int. x and y must lie inside the picture.
  const uint8_t* p = image.ImagePixels + (static_cast<size_t>(y) * image.ImageWidth + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

const uint8_t DhtMarker[] = {0xFF, 0xC4};  // define-Huffman-table marker

// In the first three colours the stored alpha differs from the brightest channel (255 against 250,
// 128 against 200, 0 against 90), so a decoder that picks the wrong alpha rule is caught. White
// gives 255 either way.
const Rgba Red = {250, 10, 20, 255};
const Rgba Green = {0, 200, 0, 128};
const Rgba Blue = {0, 0, 90, 0};
const Rgba White = {255, 255, 255, 255};

TEST(ImageDecodeTest, FormatsGiveTopRowFirstAndTheAlphaRule) {
  const std::vector<Rgba> pixels = {Red, Green, Blue, White, Blue, Red};  // 3 x 2
  struct Case {
    const char* name;
    Bytes file;
    uint8_t ownAlpha;
    bool grey;  // red comes out as the green it was written from
  };
  Bytes greyAlpha, rgb, rgba;
  for (const Rgba& p : pixels) {
    // Green serves as the grey level, which is why the grey case later expects red to equal the
    // green written here.
    greyAlpha.insert(greyAlpha.end(), {p[1], p[3]});
    rgb.insert(rgb.end(), {p[0], p[1], p[2]});
    rgba.insert(rgba.end(), p.begin(), p.end());
  }
  const Case cases[] = {
      {"TGA 24-bit stored bottom up", MakeTga(3, 2, 24, false, pixels), 0, false},
      {"TGA 24-bit stored top down", MakeTga(3, 2, 24, true, pixels), 0, false},
      {"TGA 32-bit", MakeTga(3, 2, 32, false, pixels), 1, false},
      {"PNG RGB", MakePng(3, 2, 3, rgb), 0, false},
      {"PNG RGBA", MakePng(3, 2, 4, rgba), 1, false},
      {"PNG grey + alpha", MakePng(3, 2, 2, greyAlpha), 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.file);
    ASSERT_NE(d.image, nullptr);
    EXPECT_EQ(d.error, ImageErrorNone);
    EXPECT_EQ(d.image->ImageWidth, 3);
    EXPECT_EQ(d.image->ImageHeight, 2);
    EXPECT_EQ(d.image->ImageDataSize, 3 * 2 * 4);
    EXPECT_EQ(d.image->ImageAlpha, c.ownAlpha);
    EXPECT_EQ(d.image->ImageOwnedByLibrary, 1);
    for (int i = 0; i < 6; ++i) {
      // Index 4 of the 3 x 2 picture is column 1, row 1. A picture decoded upside down would
      // therefore meet the wrong colours.
      const Rgba got = PixelAt(*d.image, i % 3, i / 3);
      const Rgba& want = pixels[static_cast<size_t>(i)];
      // A file with its own alpha keeps it; otherwise alpha is the largest of the three colours.
      // Green thus gives 128 from the 32-bit TGA but 200 from the 24-bit one.
      const uint8_t wantAlpha = c.ownAlpha ? want[3] : std::max({want[0], want[1], want[2]});
      EXPECT_EQ(got[0], c.grey ? want[1] : want[0]) << "pixel " << i;
      EXPECT_EQ(got[1], want[1]) << "pixel " << i;
      EXPECT_EQ(got[3], wantAlpha) << "pixel " << i;
    }
    txFree(d.image);
  }
}

TEST(ImageDecodeTest, JpegAlphaIsTheBrightestColour) {
  const Bytes rgb = DetailedRgb(48, 40);
  const Decoded d = Decode(MakeJpeg(48, 40, rgb));
  ASSERT_NE(d.image, nullptr);
  EXPECT_EQ(d.image->ImageAlpha, 0);
  for (int y = 0; y < 40; y += 7) {
    for (int x = 0; x < 48; x += 5) {
      const Rgba p = PixelAt(*d.image, x, y);
      // Compression shifts the colours, so alpha is compared with the decoded channels and not
      // with the source picture.
      EXPECT_EQ(p[3], std::max({p[0], p[1], p[2]}));
      // Picks the green byte of the source pixel; the tolerance of 24 leaves room for the
      // compression loss.
      EXPECT_NEAR(p[1], rgb[static_cast<size_t>(y * 48 + x) * 3 + 1], 24) << x << "," << y;
    }
  }
  txFree(d.image);
}

// Most inputs here are a valid file with a few bytes changed or its end cut off, so a refusal can
// be traced to that one change. Both the missing image and the exact code are checked, since
// damaged data and excessive size are reported differently.
TEST(ImageDecodeTest, BadDataIsRefusedWithAReason) {
  const Bytes jpeg = MakeJpeg(48, 40, DetailedRgb(48, 40));
  const Bytes tga = MakeTga(4, 4, 24, false, std::vector<Rgba>(16, Red));
  Bytes hugeTga = MakeTga(1, 1, 32, false, {Red});
  hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = 0xFF;  // 65535 x 65535, no pixels
  Bytes manyPixelsTga = MakeTga(1, 1, 24, false, {Red});
  manyPixelsTga[13] = 0x40;  // 16384 x 4096: each side allowed, too many pixels in all
  // The low bytes become 0, leaving 0x4000 by 0x1000, which is 67108864 pixels.
  manyPixelsTga[12] = manyPixelsTga[14] = 0;
  manyPixelsTga[15] = 0x10;
  Bytes emptyTga = tga;
  emptyTga[12] = emptyTga[13] = 0;  // width 0
  // A Huffman table declaring 16 x 255 codes (at most 256 exist).
  Bytes badHuffman = jpeg;
  const size_t table = static_cast<size_t>(std::search(jpeg.begin(), jpeg.end(), DhtMarker, DhtMarker + 2) - jpeg.begin());
  // The table's sixteen code counts occupy offsets 5 to 20 from the marker; this keeps the
  // overwrite below inside the file.
  ASSERT_LT(table + 21, jpeg.size());
  // Skips the marker (2 bytes), the segment length (2) and the table's class and number (1), then
  // sets the sixteen counts, one per code length, to 255.
  std::fill(badHuffman.begin() + table + 5, badHuffman.begin() + table + 21, 0xFF);
  // A frame header claiming one column more than allowed, with its scan and cut after it.
  const uint8_t FrameMarker[] = {0xFF, 0xC0};
  const size_t frame = static_cast<size_t>(std::search(jpeg.begin(), jpeg.end(), FrameMarker, FrameMarker + 2) - jpeg.begin());
  ASSERT_LT(frame + 9, jpeg.size());
  Bytes wideJpeg = jpeg;
  // After the marker come the length (2 bytes), the sample precision (1) and the height (2), which
  // puts the width at offsets 7 and 8.
  wideJpeg[frame + 7] = uint8_t((ImageMaxSide + 1) >> 8);  // width, big-endian, after the height
  wideJpeg[frame + 8] = uint8_t(ImageMaxSide + 1);
  // Ends just after the component count at offset 9, so the size is readable but the component
  // list is gone. The expected code is still the one for size, so the size has to be judged before
  // the cut is noticed.
  const Bytes wideJpegHeaderOnly(wideJpeg.begin(), wideJpeg.begin() + frame + 10);
  // A PNG whose first chunk after the header claims 2 GB.
  Bytes hugeChunkPng = MakePng(3, 2, 3, Bytes(18, 77));
  // The signature takes 8 bytes and the header chunk 25 (length 4, type 4, data 13, CRC 4), so
  // offset 33 is the top byte of the next chunk's length.
  hugeChunkPng[33] = 0x7F;
  // A PNG whose image data starts with an empty chunk (length 0, "IDAT", its CRC).
  Bytes emptyFirstDataPng = MakePng(3, 2, 3, Bytes(18, 77));
  const uint8_t DataChunk[] = {'I', 'D', 'A', 'T'};
  // A chunk's length precedes its type, so stepping back 4 bytes from the name reaches the start
  // of the chunk. The iterator is no longer valid after the insertion.
  const auto data = std::search(emptyFirstDataPng.begin(), emptyFirstDataPng.end(), DataChunk, DataChunk + 4) - 4;
  emptyFirstDataPng.insert(data, {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});
  // Run-length TGA of 4 x 4: one run packet of 16 red pixels, then cut inside the second.
  const Bytes rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0, 0x87, 20, 10, 250, 0x87, 20};

  struct Case {
    const char* name;
    Bytes bytes;
    int32_t error;
  };
  const Case cases[] = {
      {"empty", {}, ImageErrorDecodeFailed},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, ImageErrorDecodeFailed},
      {"JPEG cut in its header", Bytes(jpeg.begin(), jpeg.begin() + 120), ImageErrorDecodeFailed},
      {"JPEG cut in its scan", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3), ImageErrorDecodeFailed},
      {"JPEG without its last two bytes", Bytes(jpeg.begin(), jpeg.end() - 2), ImageErrorDecodeFailed},
      {"JPEG with an oversized Huffman table", badHuffman, ImageErrorDecodeFailed},
      {"JPEG claiming a side too long", wideJpeg, ImageErrorTooLarge},
      {"JPEG claiming a side too long, cut after its frame header", wideJpegHeaderOnly, ImageErrorTooLarge},
      {"PNG with a chunk longer than the file", hugeChunkPng, ImageErrorDecodeFailed},
      {"PNG whose image data starts with an empty chunk", emptyFirstDataPng, ImageErrorDecodeFailed},
      {"TGA cut in its pixels", Bytes(tga.begin(), tga.end() - 1), ImageErrorDecodeFailed},
      {"TGA of width 0", emptyTga, ImageErrorDecodeFailed},
      {"run-length TGA cut short", rle, ImageErrorDecodeFailed},
      {"TGA claiming 65535 x 65535", hugeTga, ImageErrorTooLarge},
      {"TGA claiming 64 M pixels", manyPixelsTga, ImageErrorTooLarge},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.image, nullptr) << c.name;
    EXPECT_EQ(d.error, c.error) << c.name;
    // On the expected path the pointer is null here, so txFree is exercised with null as well.
    txFree(d.image);
  }

  // The complete run-length TGA decodes, and a success clears the last error.
  Bytes fullRle = rle;
  // The second packet had only its run byte and its blue; green 10 and red 250 complete it. Each
  // 0x87 stands for a run of 8 pixels, so two packets fill the 4 x 4 picture.
  fullRle.insert(fullRle.end(), {10, 250});
  const Decoded d = Decode(fullRle);
  ASSERT_NE(d.image, nullptr);
  EXPECT_EQ(d.error, ImageErrorNone);
  // The last pixel comes from the second packet. Its alpha is 250, the brightest colour, because
  // the file has 24 bits.
  EXPECT_EQ(PixelAt(*d.image, 3, 3), (Rgba{250, 10, 20, 250}));
  txFree(d.image);
  EXPECT_EQ(txLoadMemory(nullptr, 0), nullptr);
}

// Every input that once broke a decoder (the picture fuzzer's regression seeds) is decoded
// or refused with a decoding code; in the sanitizer build, also without undefined behaviour.
TEST(ImageDecodeTest, InputsThatOnceBrokeADecoderAreDecodedOrRefused) {
  namespace fs = std::filesystem;
  int inputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(VANTRELLINE_PICTURE_REGRESSIONS)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Decoded d = Decode(bytes);
    if (d.image) {
      EXPECT_EQ(d.error, ImageErrorNone);
      EXPECT_EQ(d.image->ImageDataSize, d.image->ImageWidth * d.image->ImageHeight * 4);
    } else {
      // A code about finding or opening files would be wrong here, as the decoder is given only
      // bytes in memory.
      EXPECT_TRUE(d.error == ImageErrorDecodeFailed || d.error == ImageErrorTooLarge) << d.error;
    }
    txFree(d.image);
    ++inputs;
  }
  // Without this count an empty folder would pass unnoticed.
  EXPECT_GT(inputs, 0);
}

// A run-length TGA of width x height in one colour: small on disk however many pixels.
Bytes MakeSolidRunLengthTga(int width, int height, const Rgba& colour) {
  // A packet stores its run length less one in seven bits, so 128 is the longest run.
  constexpr int64_t MaxRun = 128;
  constexpr uint8_t RunPacket = 0x80;
  Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
               uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 24, 0};
  // Counts pixels over the whole picture, so runs may cross row ends. With 300 pixels the runs are
  // 128, 128 and 44, and their packet bytes 0xFF, 0xFF and 0xAB.
  for (int64_t left = int64_t{width} * height; left > 0; left -= MaxRun) {
    tga.insert(tga.end(), {uint8_t(RunPacket | (std::min(left, MaxRun) - 1)), colour[2], colour[1], colour[0]});
  }
  return tga;
}

// The largest picture decodes; one row or one column past the bounds is refused.
TEST(ImageDecodeTest, PicturesAtTheBoundDecodeAndOnePastIsRefused) {
  // The number of full-width rows that fit the pixel limit. One more row breaks that limit while
  // both the width and the format stay acceptable; the case one column too wide has a single row,
  // so that only its side can be at fault.
  const int32_t rowsAtBound = static_cast<int32_t>(ImageMaxPixels / ImageMaxSide);
  const struct {
    int width, height;
    int32_t error;
  } cases[] = {
      {ImageMaxSide, rowsAtBound, ImageErrorNone},
      {ImageMaxSide, rowsAtBound + 1, ImageErrorTooLarge},
      {ImageMaxSide + 1, 1, ImageErrorTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Decoded d = Decode(MakeSolidRunLengthTga(c.width, c.height, Red));
    EXPECT_EQ(d.error, c.error);
    ASSERT_EQ(d.image != nullptr, c.error == ImageErrorNone);
    // Refused sizes have no picture to inspect or free.
    if (!d.image) continue;
    EXPECT_EQ(d.image->ImageWidth, c.width);
    EXPECT_EQ(d.image->ImageHeight, c.height);
    // The far corner is right only if the runs were unpacked to the very end.
    EXPECT_EQ(PixelAt(*d.image, c.width - 1, c.height - 1), (Rgba{250, 10, 20, 250}));
    txFree(d.image);
  }
}

TEST(ImageDecodeTest, FilesAreFoundByTheirDataNameOrReportedWithTheirOwnCode) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "image_decode_files";
  // Clears what an earlier run may have left; creating the link below would fail if it already
  // existed.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const Bytes tga = MakeTga(2, 1, 24, false, {Red, Blue});
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything loads it.
  std::ofstream(dir / "Pic.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), tga.size());
  std::ofstream(dir / "empty.jpg", std::ios::binary);
  std::ofstream(dir / "locked.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), tga.size());
  fs::permissions(dir / "locked.tga", fs::perms::none);
  fs::create_directories(dir / "closed");
  std::ofstream(dir / "closed" / "pic.tga", std::ios::binary).write(reinterpret_cast<const char*>(tga.data()), tga.size());
  // Closed only after its file is written, since an ordinary user could not create anything in it
  // afterwards.
  fs::permissions(dir / "closed", fs::perms::none);
  // The link names itself, so following it never reaches a file.
  fs::create_symlink("loop.tga", dir / "loop.tga");

  // The file on disk is Pic.tga, so the load succeeds only if the backslash is taken as a
  // separator and letter case is ignored.
  TextureImage* image = txLoad(0, (dir.string() + "\\pic.TGA").c_str(), 0);
  ASSERT_NE(image, nullptr) << "backslash and letter case as in the data set's names";
  // Blue was given alpha 0, but a 24-bit file cannot store it, so the brightest colour, 90, takes
  // its place.
  EXPECT_EQ(PixelAt(*image, 1, 0), (Rgba{0, 0, 90, 90}));
  EXPECT_STREQ(txGetErrorReason(), "");
  txFree(image);

  struct Case {
    std::string name;
    int32_t error;
    std::string reason;
  };
  // Each row fails for its own reason: a missing file or folder, an empty file, a folder or device
  // in place of a file, a 300-character name, a file used as a folder, and the looping link.
  std::vector<Case> cases = {
      {(dir / "missing.jpg").string(), ImageErrorFileNotFound, "No such file or directory"},
      {(dir / "no-folder" / "pic.jpg").string(), ImageErrorFileNotFound, "No such file or directory"},
      {(dir / "empty.jpg").string(), ImageErrorDecodeFailed, "not a JPEG, TGA or PNG picture, or damaged"},
      {dir.string(), ImageErrorNotAFile, "not a regular file"},
      {"/dev/null", ImageErrorNotAFile, "not a regular file"},
      {(dir / std::string(300, 'n')).string(), ImageErrorNameTooLong, "File name too long"},
      {(dir / "empty.jpg" / "pic.tga").string(), ImageErrorUnreadable, "Not a directory"},
      {(dir / "loop.tga").string(), ImageErrorUnreadable, "Too many levels of symbolic links"},
  };
  // Permissions bind everyone but the superuser.
  if (geteuid() != 0) {
    cases.push_back({(dir / "locked.tga").string(), ImageErrorNoPermission, "Permission denied"});
    cases.push_back({(dir / "closed" / "pic.tga").string(), ImageErrorNoPermission, "Permission denied"});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(txLoad(0, c.name.c_str(), 0), nullptr) << c.name;
    EXPECT_EQ(txGetErrorCode(), c.error) << c.name;
    EXPECT_EQ(txGetErrorReason(), c.reason) << c.name;
  }
  // An ordinary user cannot clear out the closed folder until its permissions are restored. The
  // locked file needs no such step, because deleting it depends on the folder's permissions.
  fs::permissions(dir / "closed", fs::perms::owner_all);
  fs::remove_all(dir);
}

}  // namespace
