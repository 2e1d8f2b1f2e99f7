// The update as the device runs it: the start-up against a real resource
// server laid out by velto-pack, from an old package to the server's set.
#include "host/update/DownloadService.h"

#include <gtest/gtest.h>

#include "DeviceState.h"
#include "FileFaults.h"
#include "ManifestBytes.h"
#include "UpdateBootFixture.h"
#include "engine/files/Files.h"
#include "host/base/Messenger.h"
#include "host/platform/DesktopNativePlatform.h"
#include "host/update/ContentUnpacker.h"

using namespace velto_test;
using VeltoEngine::AbVersion;
using VeltoEngine::ConstTable;

namespace {

ContentSet OldSet() {
    ContentSet s;
    s.resourceVersion = 1;
    s.files = {{"data.xab", SampleContent(20000, 1)},
               {"scripts.xab", MinimalScriptsBundle()},  // the start-up runs its Main
               {"ui/main.xab", SampleContent(40000, 3)}};
    return s;
}

ContentSet NewSet() {
    ContentSet s = OldSet();
    s.resourceVersion = 2;
    s.files["data.xab"] = SampleContent(300000, 11);
    s.files["ui/main.xab"] = SampleContent(500000, 12);
    s.files["videos/intro clip.bytes"] = SampleContent(250000, 13);
    return s;
}

std::vector<std::string> StagingFiles(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".velto-unpack") != std::string::npos) found.push_back(e.path().string());
    return found;
}

class FullUpdateTest : public UpdateBootTest, public ::testing::WithParamInterface<int> {};

}  // namespace

// An old package meets a newer server: the size prompt, then every changed
// file downloaded, checked and installed, and the device on the new set.
TEST_P(FullUpdateTest, AnOldPackageUpdatesToTheServersSet) {
    VeltoEngine::UpdateSettings settings;
    settings.downloadConcurrency = GetParam();
    VeltoEngine::SetUpdateSettings(settings);
    SetUpDevice(OldSet());
    const ContentSet next = NewSet();
    server.Publish(next);
    Boot();

    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    ASSERT_EQ(dialogs->LastMode(), Initialize::kDownloadSize);
    const uint32_t expected = 300000 + 500000 + 250000;
    EXPECT_EQ(Service()->updateType, UpdateType::Server);
    EXPECT_EQ(Service()->updateSize, expected);
    EXPECT_EQ(Service()->downloadList.size(), 3u);
    EXPECT_EQ(server.Hits("/data.xab"), 0u);  // nothing before the answer
    Confirm();
    ASSERT_TRUE(BootThrough());
    EXPECT_EQ(dialogs->dialogs.size(), 1u);

    for (const char* key : {"data.xab", "ui/main.xab", "videos/intro clip.bytes"}) {
        EXPECT_EQ(TempDir::Read(Data(key)), next.files.at(key)) << key;
        EXPECT_EQ(server.Hits(std::string("/2/") + key), 1u) << key;  // fetched once
    }
    EXPECT_FALSE(engine::FileExists(Data("scripts.xab")));  // unchanged: stays in the package
    const AbVersion local = LocalManifest();
    EXPECT_EQ(local.ResourceVersion, 2u);
    ASSERT_NE(local.fileMD5DataList.Find("data.xab"), nullptr);
    EXPECT_EQ(*local.fileMD5DataList.Find("data.xab"), [&] {
        auto e = EntryFor(next.files.at("data.xab"));
        e.downloaded = 1;
        return e;
    }());
    EXPECT_EQ(local.fileMD5DataList.Find("scripts.xab")->downloaded, 0);
    EXPECT_TRUE(Service()->IsFileDownloadedFromServer("DATA.XAB"));
    EXPECT_FALSE(Service()->IsFileDownloadedFromServer("scripts.xab"));
    EXPECT_EQ(ConstTable::showVersion, 1u);
    EXPECT_TRUE(StagingFiles(fx->storage.data()).empty());

    // The manifest came straight from the origin; the progress ended whole.
    bool noCache = false;
    for (const auto& r : server.http().Requests())
        if (r.path.find("/velto.bytes") != std::string::npos) noCache = r.Header("Cache-Control") == "no-cache";
    EXPECT_TRUE(noCache);
    ASSERT_FALSE(dialogs->progress.empty());
    const auto& last = dialogs->progress.back();
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.bytesDone, expected);
    EXPECT_EQ(last.filesDone, 3u);
    EXPECT_EQ(last.filesTotal, 3u);
}

INSTANTIATE_TEST_SUITE_P(Concurrency, FullUpdateTest, ::testing::Values(1, 4));

// Which manifest the device takes its content from, by resource version.
TEST_F(UpdateBootTest, TheDecisionFollowsTheThreeVersions) {
    struct Case {
        uint32_t packaged, local, server;
        UpdateType type;
        uint32_t manifestAfter;  // the data folder's manifest version once booted
    };
    for (const Case& c : {Case{5, 3, 4, UpdateType::Local, 5}, Case{5, 3, 6, UpdateType::Server, 6},
                          Case{3, 5, 5, UpdateType::None, 5}}) {
        SCOPED_TRACE(std::to_string(c.packaged) + "/" + std::to_string(c.local) + "/" + std::to_string(c.server));
        EndRun();
        ContentSet packaged = OldSet(), local = OldSet(), served = OldSet();
        packaged.resourceVersion = c.packaged;
        packaged.files["data.xab"] = SampleContent(1000, 50 + c.packaged);
        local.resourceVersion = c.local;
        served.resourceVersion = c.server;
        served.files["data.xab"] = SampleContent(1000, 60 + c.server);
        SetUpDevice(packaged);
        server.Publish(served);
        // The device's own manifest, as an earlier run left it.
        TempDir::Write(Data("velto.bytes"), PackageAssets(local).at("velto.bytes"));
        Boot();
        ASSERT_TRUE(BootThrough());
        EXPECT_EQ(Service()->updateType, c.type);
        EXPECT_EQ(LocalManifest().ResourceVersion, c.manifestAfter);
        const size_t fetched = server.Hits("/" + std::to_string(c.server) + "/data.xab");
        EXPECT_EQ(fetched, c.type == UpdateType::Server ? 1u : 0u);
        if (c.type == UpdateType::Server) {
            EXPECT_EQ(TempDir::Read(Data("data.xab")), served.files["data.xab"]);
        }
        // The packaged copy was taken instead of downloading; a focus loss
        // afterwards writes that manifest, not the one read before it.
        if (c.type == UpdateType::Local) {
            fx->engine.SetFocus(false);
            fx->Step(0.02);
            EXPECT_EQ(LocalManifest().ResourceVersion, 5u);
        }
    }
}

// The application loses focus while files download: the manifest on disk
// still names none of the files to come (their old entries would be wrong
// once a file is replaced), so the update's own record stands.
TEST_F(UpdateBootTest, AFocusLossDuringTheDownloadKeepsTheFilesToComeOutOfTheRecord) {
    SetUpDevice(OldSet());
    server.Publish(NewSet());
    server.SetFault("/2/ui/main.xab", UpdateServer::Fault::Stall, 1);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return LocalManifest().fileMD5DataList.Find("ui/main.xab") == nullptr; }));
    fx->engine.SetFocus(false);
    fx->Step(0.02);
    EXPECT_EQ(LocalManifest().fileMD5DataList.Find("ui/main.xab"), nullptr);
    EXPECT_EQ(LocalManifest().ResourceVersion, 1u);
}

// An update cut off after its last file was recorded, before the new
// version was: the next start asks and fetches nothing, and the device
// takes the server's version.
TEST_F(UpdateBootTest, AnUpdateWithNothingLeftToFetchTakesTheServersVersion) {
    SetUpDevice(OldSet());
    const ContentSet next = NewSet();
    server.Publish(next);
    AbVersion local(ToBytes(PackageAssets(OldSet()).at("velto.bytes")));
    for (const char* key : {"data.xab", "ui/main.xab", "videos/intro clip.bytes"}) {
        TempDir::Write(Data(key), next.files.at(key));
        auto entry = EntryFor(next.files.at(key));
        entry.downloaded = 1;
        local.UpdateFileVersion(key, entry);
    }
    ASSERT_TRUE(local.Flush(Data("velto.bytes")));
    Boot();
    ASSERT_TRUE(BootThrough());
    EXPECT_TRUE(dialogs->dialogs.empty());
    EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
    for (const char* key : {"data.xab", "ui/main.xab", "videos/intro clip.bytes"})
        EXPECT_EQ(server.Hits(std::string("/2/") + key), 0u) << key;
}

// A newer set whose only change is an empty file: nothing to weigh, so no
// size prompt, but the file is still installed and the version recorded.
TEST_F(UpdateBootTest, ASetThatOnlyAddsAnEmptyFileIsStillTaken) {
    for (const bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer ? "server" : "package");
        EndRun();
        ContentSet old = OldSet(), next = OldSet();
        next.resourceVersion = 2;
        next.files["levels/empty.bytes"] = "";
        SetUpDevice(fromServer ? old : next);
        server.Publish(fromServer ? next : old);
        TempDir::Write(Data("velto.bytes"), PackageAssets(old).at("velto.bytes"));
        Boot();
        ASSERT_TRUE(BootThrough());
        EXPECT_TRUE(dialogs->dialogs.empty());
        EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
        EXPECT_NE(LocalManifest().fileMD5DataList.Find("levels/empty.bytes"), nullptr);
        if (fromServer) {
            EXPECT_EQ(server.Hits("/2/levels/empty.bytes"), 1u);
            ASSERT_TRUE(std::filesystem::exists(Data("levels/empty.bytes")));
            EXPECT_EQ(std::filesystem::file_size(Data("levels/empty.bytes")), 0u);
        }
    }
}

// An update cut off mid-way leaves a file it was about to replace on disk
// but out of the record. A newer package then takes over: that old copy
// must go, or it shadows the packaged file for good.
TEST_F(UpdateBootTest, ANewerPackageAfterACutOffUpdateRemovesTheOldDownloads) {
    ContentSet packaged = OldSet();
    packaged.resourceVersion = 3;
    packaged.files["ui/main.xab"] = SampleContent(30000, 21);
    SetUpDevice(packaged);
    server.Publish(OldSet());
    // Version 1 with an earlier download of ui/main.xab; the cut-off update
    // took its entry out of the record before replacing it.
    AbVersion local(ToBytes(PackageAssets(OldSet()).at("velto.bytes")));
    ASSERT_TRUE(local.fileMD5DataList.Remove("ui/main.xab"));
    ASSERT_TRUE(local.Flush(Data("velto.bytes")));
    TempDir::Write(Data("ui/main.xab"), SampleContent(40000, 3));
    Boot();
    ASSERT_TRUE(BootThrough());
    EXPECT_EQ(Service()->updateType, UpdateType::Local);
    EXPECT_EQ(LocalManifest().ResourceVersion, 3u);
    EXPECT_FALSE(std::filesystem::exists(Data("ui/main.xab")));
    for (const auto& p : ContentProblems(fx->storage.data(), fx->storage.package())) ADD_FAILURE() << p;
}

// One corrupted byte in a served file: retried, never installed, never
// recorded; once the server has it right the update completes.
TEST_F(UpdateBootTest, ACorruptedFileIsRetriedAndNeverInstalled) {
    SetUpDevice(OldSet());
    const ContentSet next = NewSet();
    server.Publish(next);
    const auto file = server.ContentFile(2, "ui/main.xab");
    std::string packed = TempDir::Read(file);
    std::string broken = packed;
    broken[broken.size() / 3] ^= 0x01;
    TempDir::Write(file, broken);

    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(2); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kContentCheckFailed);
    EXPECT_EQ(dialogs->dialogs.back().title, "校验失败");
    EXPECT_NE(Initialize::PendingError().find("ui/main.xab: LZMA"), std::string::npos) << Initialize::PendingError();
    EXPECT_FALSE(engine::FileExists(Data("ui/main.xab")));
    const AbVersion during = LocalManifest();
    EXPECT_EQ(during.ResourceVersion, 1u);
    // Out of the record from the start of the download until it is in.
    EXPECT_EQ(during.fileMD5DataList.Find("ui/main.xab"), nullptr);
    // Files before it may still be on their way in; the corrupt one left nothing.
    EXPECT_FALSE(std::filesystem::exists(VeltoEngine::ContentUnpacker::StagingPathFor(Data("ui/main.xab"))));

    TempDir::Write(file, packed);
    Confirm();
    ASSERT_TRUE(BootThrough(Initialize::kContentCheckFailed));
    EXPECT_EQ(TempDir::Read(Data("ui/main.xab")), next.files.at("ui/main.xab"));
    EXPECT_EQ(server.Hits("/2/ui/main.xab"), 2u);
    EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
    EXPECT_TRUE(StagingFiles(fx->storage.data()).empty());
}

// Error statuses and a server that goes away mid-file: each is a network
// error, retried after the dialog; no error page lands as content.
TEST_F(UpdateBootTest, ErrorRepliesAndDroppedTransfersAreRetried) {
    SetUpDevice(OldSet());
    const ContentSet next = NewSet();
    server.Publish(next);
    server.SetFault("/2/data.xab", UpdateServer::Fault::NotFound, 1);
    server.SetFault("/2/ui/main.xab", UpdateServer::Fault::ServerError, 1);
    server.SetFault("/2/videos/intro clip.bytes", UpdateServer::Fault::DropMidFile, 1);
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    ASSERT_TRUE(BootThrough(Initialize::kNetworkError));
    EXPECT_GE(dialogs->Count(Initialize::kNetworkError), 1u);
    for (const char* key : {"data.xab", "ui/main.xab", "videos/intro clip.bytes"}) {
        EXPECT_EQ(TempDir::Read(Data(key)), next.files.at(key)) << key;
        EXPECT_EQ(server.Hits(std::string("/2/") + key), 2u) << key;
    }
    EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
}

// A served file that arrives whole as far as HTTP can tell but is not the
// file (cut short with a length to match, a shorter file, other bytes of the
// same length), and a transfer that stalls past the limit: each is retried
// after its dialog (the content check's for bytes that are not the file,
// the network's for the stall), never installed or recorded meanwhile,
// and the update completes once the server serves the file.
TEST_F(UpdateBootTest, AServedFileThatIsNotTheFileOrStallsIsNeverInstalled) {
    const ContentSet next = NewSet();
    const std::string key = "ui/main.xab", raw = next.files.at(key);
    struct Case {
        const char* what;
        std::string served;  // the server's file instead of the right one
        bool stall;
        int mode;  // the dialog it shows
    };
    const std::string packed = Lzma(raw);
    const int check = Initialize::kContentCheckFailed;
    const Case cases[] = {
        {"cut short, its length to match", packed.substr(0, packed.size() * 2 / 3), false, check},
        {"a shorter file", Lzma(raw.substr(0, raw.size() / 2)), false, check},
        {"other bytes of the same length", Lzma(SampleContent(raw.size(), 99)), false, check},
        {"a transfer that stalls", packed, true, Initialize::kNetworkError},
    };
    VeltoEngine::UpdateSettings settings;
    settings.stallSeconds = 1;
    VeltoEngine::SetUpdateSettings(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndRun();
        SetUpDevice(OldSet());
        server.Publish(next);
        const auto file = server.ContentFile(2, key);
        ASSERT_EQ(TempDir::Read(file), packed);
        server.ClearFaults();
        if (c.stall) server.SetFault("/2/" + key, UpdateServer::Fault::Stall, 1);
        else TempDir::Write(file, c.served);
        const size_t hits = server.Hits("/2/" + key);

        Boot();
        ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
        Confirm();
        ASSERT_TRUE(RunUntil([&] { return DialogCount(2); }));
        EXPECT_EQ(dialogs->LastMode(), c.mode);
        if (c.mode == check) {  // the reason behind it reaches the run's failure line
            EXPECT_NE(Initialize::PendingError().find(key + ": "), std::string::npos) << Initialize::PendingError();
        }
        EXPECT_FALSE(engine::FileExists(Data(key)));
        EXPECT_EQ(LocalManifest().fileMD5DataList.Find(key), nullptr);
        EXPECT_FALSE(std::filesystem::exists(VeltoEngine::ContentUnpacker::StagingPathFor(Data(key))));

        TempDir::Write(file, packed);
        ASSERT_TRUE(BootThrough(c.mode));
        EXPECT_EQ(TempDir::Read(Data(key)), raw);
        EXPECT_EQ(server.Hits("/2/" + key) - hits, 2u);
        EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
    }
}

// A file that keeps failing: before each retry the progress goes back to
// what the files before it contributed, and ends at the total.
TEST_F(UpdateBootTest, ProgressTakesAFailedFileBackOutBeforeItsRetry) {
    SetUpDevice(OldSet());
    server.Publish(NewSet());
    server.SetFault("/2/ui/main.xab", UpdateServer::Fault::DropMidFile, 2);
    std::vector<uint32_t> atRetry;
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    size_t answered = 1;
    ASSERT_TRUE(RunUntil([&] {
        if (dialogs->dialogs.size() > answered) {
            answered = dialogs->dialogs.size();
            dialogs->confirm();
            // The take-back happens as the answer is seen, on the next frame.
            fx->Step(0.02);
            atRetry.push_back(ResourceManager::Instance()->SystemLoadingState().currentSize);
        }
        return ReachedMainScene();
    }));
    // In list order: data.xab (done), ui/main.xab (failing), videos/...
    ASSERT_EQ(atRetry.size(), 2u);
    EXPECT_EQ(atRetry[0], 300000u);
    EXPECT_EQ(atRetry[1], 300000u);
    EXPECT_EQ(Service()->updateSize, 1050000u);
}

// Keys that would leave the data folder, or name the manifest itself: the
// server manifest is refused whole, nothing is written anywhere.
TEST_F(UpdateBootTest, AManifestWithAnEscapingKeyIsRefused) {
    for (const std::string key : {"../evil.xab", "/abs.xab", "a/../../b.xab", "a\\b.xab", "velto.bytes"}) {
        SCOPED_TRACE(key);
        EndRun();
        SetUpDevice(OldSet());
        server.Publish(OldSet());
        const std::string evil = SampleContent(100, 9);
        ManifestBytes m;
        m.Header(9, 1001, 0, 1).Entry(key, ToBytes(std::string(16, 'x')), 100, 0);
        TempDir::Write(server.ManifestFile(), ToString(*VeltoEngine::LZMAUtility::CompressToStream(m.bytes)));
        TempDir::Write(server.root() / "platforms/EDITOR/9/evil.xab", Lzma(evil));
        Boot();
        ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
        EXPECT_EQ(dialogs->LastMode(), Initialize::kNetworkError);
        EXPECT_EQ(server.Hits("evil.xab"), 0u);
        EXPECT_EQ(server.Hits("abs.xab"), 0u);
        EXPECT_FALSE(std::filesystem::exists(fx->storage.dir().path() / "evil.xab"));
        EXPECT_EQ(LocalManifest().ResourceVersion, 1u);  // the packaged copy, untouched
    }
}

// A newer build on the server: the store dialog, the store page of the
// channel's application, and no content downloaded in this run.
TEST_F(UpdateBootTest, ANewerServerBuildSendsTheUserToTheStore) {
    server.channel = "google";
    SetUpDevice(OldSet());
    fx->native->SetChannel("google");
    ContentSet next = NewSet();
    next.codeVersion = ConstTable::CodeVersion + 1;
    server.Publish(next, "com.example.velto");
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kNewVersion);
    Confirm();
    ASSERT_TRUE(BootThrough(Initialize::kNewVersion));
    const auto calls = fx->native->CallsOf("toGooglePay");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"com.example.velto"});
    EXPECT_EQ(server.Hits("/2/data.xab"), 0u);
    EXPECT_EQ(LocalManifest().ResourceVersion, 1u);
}

TEST_F(UpdateBootTest, TooLittleSpaceStopsBeforeTheFirstByte) {
    VeltoEngine::UpdateSettings settings;
    settings.freeSpaceReserve = uint64_t(1) << 62;
    VeltoEngine::SetUpdateSettings(settings);
    SetUpDevice(OldSet());
    server.Publish(NewSet());
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(2); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kInstallError);
    EXPECT_EQ(server.Hits("/2/data.xab"), 0u);
    Confirm();
    EXPECT_EQ(fx->native->CallsOf("Quit").size(), 1u);
}

// Only a failure to write is a storage error: the dialog that ends the
// application, and nothing recorded for the file.
TEST_F(UpdateBootTest, AFileThatCannotBeWrittenIsAStorageError) {
    SetUpDevice(OldSet());
    server.Publish(NewSet());
    TempDir::Write(Data("videos"), "a file where the folder goes");
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    Confirm();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(2); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kInstallError);
    EXPECT_EQ(LocalManifest().fileMD5DataList.Find("videos/intro clip.bytes"), nullptr);
    EXPECT_EQ(LocalManifest().ResourceVersion, 1u);
}

// The disk fills up during the update, at each step that writes: the
// storage error that ends the run, and the device's content as it was:
// every listed file as recorded, the files already there untouched unless
// recorded anew, nothing half-made left. With space again, the next start
// completes the update.
TEST_F(UpdateBootTest, AFullDiskStopsTheUpdateAndLosesNothing) {
    using engine::FileStep;
    struct Case {
        const char* where;
        FileFaultRule rule;
        uint64_t freeBytes;  // >0: a disk with this much room instead of the rule
    };
    const Case cases[] = {
        {"a content write", {FileStep::Write, ".xab", 2}, 0},
        {"mid-file, a short write", {}, 350000},
        {"the staging file's sync", {FileStep::Sync, "main.xab", 1}, 0},
        {"the rename over the old file", {FileStep::Rename, "main.xab", 1}, 0},
        {"taking the files to come out of the record", {FileStep::Write, "velto.bytes", 1}, 0},
        {"recording an installed file", {FileStep::Write, "velto.bytes", 2}, 0},
    };
    const ContentSet next = NewSet();
    server.Publish(next);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EndRun();
        SetUpDevice(OldSet());
        // An earlier update brought a file of its own.
        const std::string earlier = SampleContent(45000, 77);
        TempDir::Write(Data("ui/main.xab"), earlier);
        AbVersion local(ToBytes(PackageAssets(OldSet()).at("velto.bytes")));
        auto entry = EntryFor(earlier);
        entry.downloaded = 1;
        local.UpdateFileVersion("ui/main.xab", entry);
        ASSERT_TRUE(local.Flush(Data("velto.bytes")));
        Boot();
        ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
        ASSERT_EQ(dialogs->LastMode(), Initialize::kDownloadSize);
        const auto before = DataFiles(fx->storage.data());
        {
            std::optional<FullDisk> disk;
            if (c.freeBytes) disk.emplace(c.freeBytes);
            else disk.emplace(c.rule);
            Confirm();
            ASSERT_TRUE(RunUntil([&] { return DialogCount(2); }));
            EXPECT_TRUE(disk->full());
        }
        EXPECT_EQ(dialogs->LastMode(), Initialize::kInstallError);
        EXPECT_EQ(dialogs->Count(Initialize::kNetworkError), 0u);
        for (const auto& p : ContentProblems(fx->storage.data(), fx->storage.package())) ADD_FAILURE() << p;
        for (const auto& f : Leftovers(fx->storage.data())) ADD_FAILURE() << "left behind: " << f;
        const AbVersion during = LocalManifest();
        EXPECT_EQ(during.ResourceVersion, 1u);
        for (const auto& [path, bytes] : before) {
            const auto* now = during.fileMD5DataList.Find(path);
            if (now && now->downloaded && *now != entry) continue;  // recorded anew
            EXPECT_EQ(TempDir::Read(Data(path)), bytes) << path << " changed";
        }

        RestartKeepingData(OldSet());
        Boot();
        ASSERT_TRUE(BootThrough());
        for (const char* key : {"data.xab", "ui/main.xab", "videos/intro clip.bytes"})
            EXPECT_EQ(TempDir::Read(Data(key)), next.files.at(key)) << key;
        EXPECT_EQ(LocalManifest().ResourceVersion, 2u);
        for (const auto& p : ContentProblems(fx->storage.data(), fx->storage.package())) ADD_FAILURE() << p;
        EXPECT_TRUE(Leftovers(fx->storage.data()).empty());
    }
}

// Replies that are not what was asked for, at the two steps before the
// content: each is a network error, and the start-up goes on once the
// server answers properly.
TEST_F(UpdateBootTest, AConfigurationOrManifestThatDoesNotReadIsRetried) {
    for (const std::string which : {"serverlist/config.xml", "platforms/EDITOR/velto.bytes"}) {
        SCOPED_TRACE(which);
        EndRun();
        SetUpDevice(OldSet());
        server.Publish(NewSet());
        const auto path = server.root() / which;
        const std::string good = TempDir::Read(path);
        TempDir::Write(path, "<html><body>Please log in to the hotel network</body></html>");
        Boot();
        ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
        EXPECT_EQ(dialogs->LastMode(), Initialize::kNetworkError);
        TempDir::Write(path, good);
        Confirm();
        ASSERT_TRUE(RunUntil([&] { return dialogs->LastMode() == Initialize::kDownloadSize; }));
    }
}

TEST_F(UpdateBootTest, APlainHttpServerElsewhereIsRefusedBeforeAnyRequest) {
    SetUpDevice(OldSet());
    server.Publish(OldSet());
    ConstTable::serverUrls = "http://127.0.0.1:1/";  // loopback: allowed, and nothing listens
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    EXPECT_EQ(dialogs->LastMode(), Initialize::kNetworkError);  // the server list
    EndRun();
    SetUpDevice(OldSet());
    ConstTable::serverUrls = "http://resources.example.invalid/amoret2/";
    Boot();
    ASSERT_TRUE(RunUntil([&] { return DialogCount(1); }));
    EXPECT_EQ(server.http().RequestCount(), 0u);
    EXPECT_TRUE(fx->log.Contains("plain http is not allowed"));
}

TEST(ResourceUrlTest, HttpsEverywhereElsePlainHttpOnlyOnLoopbackOrWhenAllowed) {
    UpdateSettingsGuard guard;
    struct Case {
        std::string url;
        bool allowed;
        bool allowedWithPlainHttp;
    };
    for (const Case& c : {Case{"https://cdn.example.com/amoret2/", true, true},
                          Case{"http://127.0.0.1:8600/amoret2/", true, true}, Case{"http://[::1]:80/x", true, true},
                          Case{"http://localhost/x", true, true}, Case{"http://cdn.example.com/x", false, true},
                          Case{"ftp://cdn.example.com/x", false, false}, Case{"not a url", false, false}}) {
        VeltoEngine::SetUpdateSettings({});
        EXPECT_EQ(VeltoEngine::CheckResourceUrl(c.url), c.allowed) << c.url;
        VeltoEngine::UpdateSettings s;
        s.allowPlainHttp = true;
        VeltoEngine::SetUpdateSettings(s);
        EXPECT_EQ(VeltoEngine::CheckResourceUrl(c.url), c.allowedWithPlainHttp) << c.url;
    }
}
