#pragma once
// Inflates a zlib-compressed file into another file, streaming. The input is
// opened before anything is written; the output is replaced through a
// temporary file only when the whole stream inflated, so a failure leaves it
// as it was and the input may be the output.
#include <filesystem>
#include <string>

class ZipUtils {
public:
    static bool DecompressFile(const std::filesystem::path& CompressedFileName,
                               const std::filesystem::path& DecompressFileName, std::string* error = nullptr);
};
