#include "engine/files/Files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TempDir.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/PackageZip.h"
#include "engine/files/Storage.h"
#include "engine/files/TestStorage.h"

using engine::Storage;
using velto_test::TempDir;
using velto_test::TestStorage;

namespace {
// The success flag is dropped, so a failed read shows only as the text ReadAllText leaves behind.
// Tests that expect a failure compare the result with "" and pass error to learn the reason.
std::string Read(const std::string& pathOrUrl, std::string* error = nullptr) {
    std::string text;
    engine::ReadAllText(pathOrUrl, text, error);
    return text;
}

// A folder gets a trailing slash, so one list comparison covers both name and kind: the folder
// "data" becomes "data/", the file "velto.bytes" stays as it is.
std::vector<std::string> Names(const std::vector<engine::FolderEntry>& entries) {
    std::vector<std::string> names;
    for (auto& e : entries) names.push_back(e.path + (e.isFolder ? "/" : ""));
    return names;
}

// Keys are relative to "assets/", which TestStorage puts in front. The video's 200000 bytes are
// what the size checks further down expect.
const std::map<std::string, std::string> kAssets = {
    {"velto.bytes", "manifest"},
    {"data/config.xab", "config bundle"},
    {"data/datatable.xab", "table bundle"},
    {"videos/100101/100101.mp4", std::string(200000, 'v')},
};
}  // namespace

TEST(Files, ReadsThePackageInEveryForm) {
    TestStorage storage(kAssets);
    // An entry outside "assets/" is in the archive but no content.
    ASSERT_TRUE(engine::WriteZipArchive(storage.package(),
                                        {{"assets/velto.bytes", "manifest"},
                                         {"assets/data/config.xab", "config bundle"},
                                         {"lib/libgame.so", "native"}}));
    const std::string pkg = Storage::PackagePath();
    // lib/libgame.so does exist in the archive written above. The rows that ask for it therefore
    // fail because of the rule that only assets may be read, not because the entry is missing.
    struct Case {
        std::string input;
        const char* bytes;  // nullptr: must fail with `error` in the reason
        const char* error;
    } cases[] = {
        {Storage::StreamingAssetsUrl() + "velto.bytes", "manifest", ""},
        {Storage::PackageAssetsPath() + "velto.bytes", "manifest", ""},
        {pkg + "!/assets/data/config.xab", "config bundle", ""},
        {"jar:file://" + pkg + "!assets/data/config.xab", "config bundle", ""},
        {Storage::StreamingAssetsUrl() + "missing.bytes", nullptr, "no such entry"},
        {Storage::StreamingAssetsUrl() + "data", nullptr, "is a folder"},
        {Storage::StreamingAssetsUrl(), nullptr, "is a folder"},
        {Storage::StreamingAssetsUrl() + "Velto.bytes", nullptr, "no such entry"},  // names are case-sensitive
        {"jar:file://" + pkg + "!/lib/libgame.so", nullptr, "outside the package's assets"},
        {Storage::StreamingAssetsUrl() + "../lib/libgame.so", nullptr, "unsafe entry"},
        {"jar:file://" + storage.dir().path().string() + "/other.zip!/assets/velto.bytes", nullptr, "cannot open package"},
        {"jar:file://" + pkg, nullptr, "no \"!\""},
        {"http://127.0.0.1:1/velto.bytes", nullptr, "network URL"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Starts with three bytes so that the emptiness check below proves a failed read clears
        // the output instead of leaving old data in it.
        std::vector<uint8_t> bytes{1, 2, 3};
        std::string error;
        bool ok = engine::ReadAllBytes(c.input, bytes, &error);
        if (c.bytes) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(bytes.empty());
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(Files, ReadsPlainFilesAndFileUrls) {
    TestStorage storage;
    TempDir::Write(storage.DataFile("serverlist/serverlist.json"), "{\"servers\":[]}");
    EXPECT_EQ(Read(storage.DataFile("serverlist/serverlist.json")), "{\"servers\":[]}");
    EXPECT_EQ(Read("file://" + storage.DataFile("serverlist/serverlist.json")), "{\"servers\":[]}");
    TempDir::Write(storage.DataFile("empty.bin"), "");
    std::vector<uint8_t> bytes;
    // An empty file is a success with zero bytes, so a caller has to go by the return value and
    // not by the size.
    EXPECT_TRUE(engine::ReadAllBytes(storage.DataFile("empty.bin"), bytes));
    EXPECT_TRUE(bytes.empty());

    std::string error;
    EXPECT_FALSE(engine::ReadAllBytes(storage.DataFile("missing"), bytes, &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    EXPECT_FALSE(engine::ReadAllBytes(storage.DataFile("serverlist"), bytes, &error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
}

TEST(Files, ExistenceAndSizeAcrossForms) {
    TestStorage storage(kAssets);
    TempDir::Write(storage.DataFile("data.xab"), "12345");
    const std::string assets = Storage::PackageAssetsPath();
    EXPECT_TRUE(engine::FileExists(assets + "velto.bytes"));
    EXPECT_TRUE(engine::FileExists(Storage::StreamingAssetsUrl() + "data/config.xab"));
    // A folder is no file: the two existence functions must disagree about the same path, in the
    // package as on disk.
    EXPECT_FALSE(engine::FileExists(assets + "data"));
    EXPECT_TRUE(engine::FolderExists(assets + "data"));
    // The trailing slash makes no difference to a folder's name.
    EXPECT_TRUE(engine::FolderExists(assets + "videos/100101/"));
    EXPECT_FALSE(engine::FolderExists(assets + "dat"));  // a prefix of a folder name is no folder
    EXPECT_FALSE(engine::FileExists(assets + "nothing"));
    EXPECT_TRUE(engine::FileExists(storage.DataFile("data.xab")));
    EXPECT_FALSE(engine::FileExists(Storage::DataFolder()));
    EXPECT_TRUE(engine::FolderExists(Storage::DataFolder()));

    uint64_t size = 0;
    EXPECT_TRUE(engine::GetFileSize(assets + "videos/100101/100101.mp4", size));
    EXPECT_EQ(size, 200000u);
    EXPECT_TRUE(engine::GetFileSize(storage.DataFile("data.xab"), size));
    EXPECT_EQ(size, 5u);
    std::string error;
    EXPECT_FALSE(engine::GetFileSize(assets + "nothing", size, &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST(Files, ReplacedPackageIsReadAfresh) {
    TestStorage storage(velto_test::Assets{{"velto.bytes", "old"}});
    const std::string url = Storage::StreamingAssetsUrl() + "velto.bytes";
    EXPECT_EQ(Read(url), "old");
    // The archive is swapped under the same path and the same URL. A reader that went on using
    // what it knew of the old archive would give "old" or cut the new 14 bytes to 3.
    storage.WritePackage({{"velto.bytes", "new and longer"}});
    EXPECT_EQ(Read(url), "new and longer");

    std::filesystem::remove(storage.package());
    std::string error;
    EXPECT_EQ(Read(url, &error), "");
    EXPECT_NE(error.find("cannot open package"), std::string::npos) << error;

    // A file that is there but is no zip gives the same reason as a missing one, so callers need
    // to handle just one case.
    TempDir::Write(storage.package(), "this is not a zip archive");
    EXPECT_EQ(Read(url, &error), "");
    EXPECT_NE(error.find("cannot open package"), std::string::npos) << error;
}

TEST(Files, CopiesFromThePackageIntoTheDataFolder) {
    TestStorage storage(kAssets);
    const std::string target = storage.DataFile("velto.bytes");
    TempDir::Write(target, "a much longer local manifest than the packaged one");
    ASSERT_TRUE(engine::CopyFile(Storage::StreamingAssetsUrl() + "velto.bytes", target));
    EXPECT_EQ(TempDir::Read(target), "manifest");  // no tail of the longer file is left

    std::string error;
    // Neither "a" nor "a/b" exists yet; the copy has to create the parent folders itself.
    ASSERT_TRUE(engine::CopyFile(target, storage.DataFile("a/b/copy.bytes"), &error)) << error;
    EXPECT_EQ(TempDir::Read(storage.DataFile("a/b/copy.bytes")), "manifest");

    // A bad source or a read-only destination leaves the destination as it was.
    EXPECT_FALSE(engine::CopyFile(Storage::StreamingAssetsUrl() + "missing", target, &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    EXPECT_FALSE(engine::CopyFile(Storage::StreamingAssetsUrl() + "data", target, &error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
    EXPECT_EQ(TempDir::Read(target), "manifest");
    // A package location works as a source but is refused as a destination.
    EXPECT_FALSE(engine::CopyFile(target, Storage::PackageAssetsPath() + "velto.bytes", &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;

    // A failed write keeps the old file.
    engine::SetWriteFaultHook([&](const std::filesystem::path& p) { return p == target; });
    // The source is good this time, so the failure can only come from the write to target. The
    // hook is cleared on the next line because it would also break later writes.
    EXPECT_FALSE(engine::CopyFile(Storage::StreamingAssetsUrl() + "data/config.xab", target, &error));
    engine::SetWriteFaultHook(nullptr);
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(TempDir::Read(target), "manifest");
}

TEST(Files, MovesAndDeletes) {
    TestStorage storage;
    const std::string temp = storage.DataFile("down/file.bytes.temp");
    const std::string done = storage.DataFile("down/file.bytes");
    TempDir::Write(temp, "complete");
    TempDir::Write(done, "stale");
    std::string error;
    // The destination already holds "stale": a move replaces an existing file, as finishing a
    // download over an older copy needs.
    ASSERT_TRUE(engine::MoveFile(temp, done, &error)) << error;
    EXPECT_EQ(TempDir::Read(done), "complete");
    EXPECT_FALSE(engine::FileExists(temp));
    // The first move took the source away, so the same call again is an error. Deleting differs:
    // there a missing file counts as success.
    EXPECT_FALSE(engine::MoveFile(temp, done, &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
    // The parent folders of the new place are created on the way.
    ASSERT_TRUE(engine::MoveFile(done, storage.DataFile("other/place/file.bytes"), &error)) << error;
    // The source is a whole folder here; what lies below it must arrive under the new name.
    ASSERT_TRUE(engine::MoveFile(storage.DataFile("other"), storage.DataFile("renamed"), &error)) << error;
    EXPECT_EQ(TempDir::Read(storage.DataFile("renamed/place/file.bytes")), "complete");

    EXPECT_TRUE(engine::DeleteFile(storage.DataFile("renamed/place/file.bytes"), &error)) << error;
    EXPECT_FALSE(engine::FileExists(storage.DataFile("renamed/place/file.bytes")));
    EXPECT_TRUE(engine::DeleteFile(storage.DataFile("renamed/place/file.bytes"), &error)) << "gone counts as deleted";
    // "renamed" still contains the folder "place". DeleteFile must refuse any folder and leave
    // that job to DeleteFolder.
    EXPECT_FALSE(engine::DeleteFile(storage.DataFile("renamed"), &error));
    EXPECT_NE(error.find("is a folder"), std::string::npos) << error;

    TempDir::Write(storage.DataFile("videos/a/1.mp4"), "x");
    TempDir::Write(storage.DataFile("videos/2.mp4"), "y");
    // The folder goes together with its nested folder and both files, with no need to empty it
    // first.
    EXPECT_TRUE(engine::DeleteFolder(storage.DataFile("videos"), &error)) << error;
    EXPECT_FALSE(engine::FolderExists(storage.DataFile("videos")));
    EXPECT_TRUE(engine::DeleteFolder(storage.DataFile("videos"), &error)) << error;
    // This names the real root of the file system, so DeleteFolder has to refuse before it removes
    // anything.
    EXPECT_FALSE(engine::DeleteFolder("/", &error));
    EXPECT_FALSE(engine::DeleteFolder(Storage::PackageAssetsPath() + "data", &error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_TRUE(engine::FolderExists(Storage::DataFolder()));
}

TEST(Files, CreatesFolders) {
    TestStorage storage;
    std::string error;
    ASSERT_TRUE(engine::CreateFolders(storage.DataFile("a/b/c"), &error)) << error;
    EXPECT_TRUE(engine::FolderExists(storage.DataFile("a/b/c")));
    // A folder that already exists is a success, so callers need not look first.
    EXPECT_TRUE(engine::CreateFolders(storage.DataFile("a/b"), &error)) << error;
    TempDir::Write(storage.DataFile("file"), "x");
    // "file" is a regular file and cannot become a parent folder.
    EXPECT_FALSE(engine::CreateFolders(storage.DataFile("file/sub"), &error));
    EXPECT_FALSE(error.empty());
}

TEST(Files, ListsFoldersOnDiskAndInThePackage) {
    TestStorage storage(kAssets);
    // Puts the same tree on disk as in the package, so one pair of expected lists serves both
    // rounds of the loop below.
    for (auto& [name, bytes] : kAssets) TempDir::Write(storage.DataFile("copy/" + name), bytes);

    // Paths are relative to the listed folder and sorted, with each folder ahead of its contents.
    // The package was given file entries only, yet "data/" and "videos/" must be listed from it as
    // well.
    const std::vector<std::string> flat = {"data/", "velto.bytes", "videos/"};
    const std::vector<std::string> deep = {"data/",   "data/config.xab", "data/datatable.xab",
                                           "velto.bytes", "videos/", "videos/100101/",
                                           "videos/100101/100101.mp4"};
    for (const std::string& folder : {Storage::PackageAssetsPath(), storage.DataFile("copy")}) {
        SCOPED_TRACE(folder);
        std::vector<engine::FolderEntry> entries;
        std::string error;
        ASSERT_TRUE(engine::ListFolder(folder, entries, false, &error)) << error;
        EXPECT_EQ(Names(entries), flat);
        // entries still holds the flat list, so this also checks that a listing replaces the
        // vector's content and does not append to it.
        ASSERT_TRUE(engine::ListFolder(folder, entries, true, &error)) << error;
        EXPECT_EQ(Names(entries), deep);
        // The video sorts last in the deep list, which is why its 200000 bytes are expected here.
        EXPECT_EQ(entries.back().size, 200000u);
        // For the package this gives "assets//data", since PackageAssetsPath ends in a slash, and
        // for the disk "copy/data". Both have to list the same two files.
        ASSERT_TRUE(engine::ListFolder(folder + "/data", entries, false, &error)) << error;
        EXPECT_EQ(Names(entries), (std::vector<std::string>{"config.xab", "datatable.xab"}));
        EXPECT_FALSE(engine::ListFolder(folder + "/nothing", entries, false, &error));
        EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
    }
}

TEST(Files, FreeSpaceOfTheDataFolder) {
    TestStorage storage;
    uint64_t bytes = 0;
    std::string error;
    ASSERT_TRUE(Storage::FreeSpace(bytes, &error)) << error;
    EXPECT_GT(bytes, 0u);
    // Space can be asked only for a folder that exists; a missing one gives an error and not a
    // figure for its nearest parent.
    EXPECT_FALSE(engine::FreeSpace(storage.DataFile("no/such/folder"), bytes, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Files, WorkerThreadReadsWhileTheMainThreadReads) {
    std::map<std::string, std::string> assets;
    // Content differs in both letter and length, so bytes taken from the wrong entry cannot pass:
    // f0 is 5000 times 'a', f19 is 5000 + 19 * 977 = 23563 times 't'. Neither thread changes the
    // map after this loop, so it needs no lock.
    for (int i = 0; i < 20; ++i) assets["f" + std::to_string(i) + ".bytes"] = std::string(5000 + i * 977, char('a' + i));
    TestStorage storage(assets);
    const std::string base = Storage::StreamingAssetsUrl();
    std::atomic<int> workerFaults{0};
    // The worker only counts mismatches; the checks on the count wait until it has been joined.
    std::thread worker([&] {
        for (int round = 0; round < 50; ++round)
            for (auto& [name, bytes] : assets)
                if (Read(base + name) != bytes) ++workerFaults;
    });
    int mainFaults = 0;
    // Goes through the names backwards and by the path form, while the worker goes forwards and by
    // the URL form. The two threads thus tend to want different entries of one archive at the same
    // moment.
    for (int round = 0; round < 50; ++round)
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            if (Read(Storage::PackageAssetsPath() + it->first) != it->second) ++mainFaults;
    // Must come before storage goes out of scope, as its destructor resets Storage and takes the
    // package away. No ASSERT stands between start and join, because an early return would destroy
    // a running std::thread and end the process.
    worker.join();
    EXPECT_EQ(workerFaults.load(), 0);
    EXPECT_EQ(mainFaults, 0);
}
