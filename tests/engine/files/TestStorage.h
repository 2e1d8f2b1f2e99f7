#pragma once
// A real package zip and a real data folder in a temp folder, configured as
// the process storage for the life of the test. Tests of any layer use it:
//   velto_test::TestStorage storage(velto_test::Assets{{"velto.bytes", "..."}});
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "TempDir.h"
#include "engine/files/PackageZip.h"
#include "engine/files/Storage.h"

namespace velto_test {

// Path under "assets/" -> bytes.
using Assets = std::map<std::string, std::string>;

class TestStorage {
public:
    explicit TestStorage(const Assets& assets = {}) {
        WritePackage(assets);
        std::string error;
        EXPECT_TRUE(engine::Storage::Configure(package(), data(), &error)) << error;
    }
    ~TestStorage() { engine::Storage::Reset(); }
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    // Replaces the package; readers see the new content on their next read.
    void WritePackage(const Assets& assets) {
        std::vector<engine::ZipEntry> entries;
        for (auto& [name, bytes] : assets) entries.push_back({"assets/" + name, bytes});
        std::string error;
        EXPECT_TRUE(engine::WriteZipArchive(package(), entries, &error)) << error;
    }

    std::filesystem::path package() const { return dir_ / "app.zip"; }
    std::filesystem::path data() const { return dir_ / "data"; }
    // A path in the data folder.
    std::string DataFile(const std::string& rel) const { return (data() / rel).string(); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

}  // namespace velto_test
