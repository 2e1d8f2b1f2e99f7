/*
 * Gives a test its own scratch directory for the lifetime of one object, plus static helpers that
 * read and write whole files byte for byte.
 */
#pragma once
// A fresh folder under the system temp dir, removed when the test ends.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace velto_test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("velto-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Two owners of one path would each remove it, the first while the other still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::filesystem::path& p, const std::string& bytes) {
        // Makes nested paths such as src/hello.txt work without setup.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }

private:
    std::filesystem::path path_;
};

}  // namespace velto_test
