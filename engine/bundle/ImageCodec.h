#pragma once
// PNG and JPEG pictures to and from RGBA pixels (libpng, libjpeg-turbo).
// Outside bytes: every decode is bounds-checked and capped in size, and a
// bad picture gives false with a reason, never a crash.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top first
    bool empty() const { return width <= 0 || height <= 0; }
};

// Larger pictures are refused (a hostile header must not make us allocate).
constexpr int kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

enum class ImageFormat { Unknown, Png, Jpeg };
// Tells the format from the first bytes.
ImageFormat DetectImageFormat(std::string_view bytes);

// PNG or JPEG, told by the signature.
bool DecodeImage(std::string_view bytes, Bitmap& out, std::string* error = nullptr);
// Quality 1..100; 75 is the default of the engine.
bool EncodeJpeg(const Bitmap& image, std::string& out, int quality = 75, std::string* error = nullptr);
bool EncodePng(const Bitmap& image, std::string& out, std::string* error = nullptr);

}  // namespace engine
