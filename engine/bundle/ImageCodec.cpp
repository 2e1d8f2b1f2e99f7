/*
 * Decodes PNG and JPEG bytes into packed 8-bit RGBA bitmaps and encodes them back, through
 * libpng's simplified API and libjpeg. DecodeImage picks the decoder from the leading bytes, and
 * both decoders check the size in the header before allocating pixels. The encoders pass through
 * ValidImage first, because the libraries read the pixel buffer by raw pointer. libjpeg errors
 * come back by longjmp, so its calls sit in the two Raw functions, which hand their message to
 * wrappers that build the strings.
 */
#include "engine/bundle/ImageCodec.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// Callers pass sizes that come from 32-bit values, so the 64-bit product cannot wrap.
bool SizeAllowed(uint64_t w, uint64_t h) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

bool DecodePng(std::string_view bytes, Bitmap& out, std::string* error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
        return Fail(error, std::string("bad PNG: ") + img.message);
    // Only the header has been read so far. Leaving here must free the reader state that the
    // successful begin call allocated.
    if (!SizeAllowed(img.width, img.height)) {
        png_image_free(&img);
        return Fail(error, "PNG too large: " + std::to_string(img.width) + "x" + std::to_string(img.height));
    }
    // Asks libpng to convert whatever the file holds, such as palette or grey, to four bytes per
    // pixel; PNG_IMAGE_SIZE below depends on this format.
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
    // A row stride of 0 means tightly packed rows, top row first.
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        std::string why = std::string("bad PNG: ") + img.message;
        png_image_free(&img);
        return Fail(error, why);
    }
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.rgba = std::move(pixels);
    return true;
}

// libjpeg reports errors by calling error_exit, which must not return.
struct JpegError {
    // Must stay the first member: JpegErrorExit gets a pointer to `mgr` and casts it to the whole
    // struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats the text while the error state is still intact, then jumps back to the setjmp of the
// running Raw function.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Drops warnings and trace messages, which libjpeg would otherwise print to stderr; data it can
// recover from therefore decodes without a report.
void JpegSilence(j_common_ptr, int) {}

// jpeg_std_error fills in every handler, so the two replacements have to come after it. `err` must
// live as long as the codec struct that uses it.
jpeg_error_mgr* InstallJpegErrors(JpegError& err) {
    jpeg_error_mgr* mgr = jpeg_std_error(&err.mgr);
    mgr->error_exit = JpegErrorExit;
    mgr->emit_message = JpegSilence;
    err.message[0] = 0;
    return mgr;
}

// Kept free of objects with destructors: longjmp skips them.
bool DecodeJpegRaw(const unsigned char* data, unsigned long size, Bitmap& out, char* message) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = InstallJpegErrors(err);
    // setjmp gives 0 when first called and 1 when JpegErrorExit jumps back, so this block runs
    // only after a libjpeg error.
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (!SizeAllowed(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(message, JMSG_LENGTH_MAX, "JPEG too large: %ux%u", cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Set after jpeg_read_header, which chooses a default colour space, and before
    // jpeg_start_decompress, which fixes the output. This libjpeg-turbo format fills alpha with
    // 255.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    const size_t w = cinfo.output_width, h = cinfo.output_height;
    out.rgba.resize(w * h * 4);
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgba.data() + static_cast<size_t>(cinfo.output_scanline) * w * 4;
        // Each call moves output_scanline on, which ends the loop and places the next row.
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// With `*buf` null, jpeg_mem_dest allocates the output with malloc; the caller frees it.
bool EncodeJpegRaw(const Bitmap& image, int quality, unsigned char** buf, unsigned long* size, char* message) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = InstallJpegErrors(err);
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buf, size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBA;
    // The defaults depend on in_color_space, so that is set before; quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = static_cast<size_t>(image.width) * 4;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them here; the alpha byte is not stored.
        JSAMPROW row = const_cast<JSAMPROW>(image.rgba.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool ValidImage(const Bitmap& image, std::string* error) {
    // Negative sides become 0, which SizeAllowed refuses. The pixels must then match exactly: 2x3
    // needs 24 bytes.
    if (!SizeAllowed(static_cast<uint64_t>(std::max(image.width, 0)), static_cast<uint64_t>(std::max(image.height, 0))))
        return Fail(error, "image has no valid size");
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
        return Fail(error, "image pixels do not match its size");
    return true;
}

}  // namespace

ImageFormat DetectImageFormat(std::string_view b) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return ImageFormat::Png;
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
        static_cast<unsigned char>(b[2]) == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

bool DecodeImage(std::string_view bytes, Bitmap& out, std::string* error) {
    out = Bitmap{};
    switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
        return DecodePng(bytes, out, error);
    case ImageFormat::Jpeg: {
        // A plain array in this frame, so the text outlives the jump inside DecodeJpegRaw.
        char message[JMSG_LENGTH_MAX] = {0};
        if (DecodeJpegRaw(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<unsigned long>(bytes.size()), out, message))
            return true;
        // An error part-way leaves a size and some rows in `out`; they are cleared so a failure
        // yields an empty bitmap.
        out = Bitmap{};
        return Fail(error, std::string("bad JPEG: ") + message);
    }
    default:
        return Fail(error, "not a PNG or JPEG picture");
    }
}

bool EncodeJpeg(const Bitmap& image, std::string& out, int quality, std::string* error) {
    if (!ValidImage(image, error)) return false;
    // Out-of-range quality is pulled to the nearest limit, not refused: 0 becomes 1 and 250
    // becomes 100.
    quality = std::clamp(quality, 1, 100);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {0};
    const bool ok = EncodeJpegRaw(image, quality, &buf, &size, message);
    if (ok) out.assign(reinterpret_cast<const char*>(buf), size);
    std::free(buf);
    if (!ok) return Fail(error, std::string("JPEG encode failed: ") + message);
    return true;
}

bool EncodePng(const Bitmap& image, std::string& out, std::string* error) {
    if (!ValidImage(image, error)) return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(image.width);
    img.height = static_cast<png_uint_32>(image.height);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no output buffer, this call only works out the size needed; the second call writes into
    // the buffer.
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, image.rgba.data(), 0, nullptr))
        return Fail(error, std::string("PNG encode failed: ") + img.message);
    out.resize(size);
    if (!png_image_write_to_memory(&img, out.data(), &size, 0, image.rgba.data(), 0, nullptr))
        return Fail(error, std::string("PNG encode failed: ") + img.message);
    // `size` now holds the bytes actually written, so the string is cut to that length.
    out.resize(size);
    return true;
}

}  // namespace engine
