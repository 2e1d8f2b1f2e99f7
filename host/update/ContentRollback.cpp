/*
 * Keeps the content set from before a server update until the new one has booted, and puts it back
 * after two failed boots. Nothing but the root path is held in memory: each step reads the state
 * file, changes it and writes it back, so the record outlives the process. An update runs
 * BeginUpdate, then KeepOldCopy before a file is replaced; a boot runs BootStarting and ends in
 * Booted or BootFailed. AtStartUp must run before these, since it settles what the last process
 * left behind.
 */
#include "host/update/ContentRollback.h"

#include <charconv>
#include <set>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/AtomicFile.h"
#include "engine/files/Files.h"
#include "engine/files/OutputFile.h"
#include "host/core/ConstTable.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace fs = std::filesystem;

namespace {

constexpr const char* kKeptManifest = "velto.bytes";
constexpr const char* kJournal = "restore";
constexpr const char* kFiles = "files";

bool SameEntry(const AbFileVersionData& a, const AbFileVersionData& b) { return a.size == b.size && a.md5 == b.md5; }

AbVersion ReadManifest(const fs::path& file) {
    engine::ScopedLogCapture quiet;  // a missing or damaged file is handled by the caller
    return AbVersion(file);
}

}  // namespace

// Only the first path component counts: ".velto-rollback/files/a" is reserved, "ui/.velto-x" is
// not, as its first component is "ui". A key without a slash is compared whole.
bool ContentRollback::IsReservedKey(std::string_view key) {
    if (key == ConstTable::VersionFile) return true;
    const std::string_view first = key.substr(0, key.find('/'));
    return first.substr(0, kReservedPrefix.size()) == kReservedPrefix;
}

ContentRollback::ContentRollback(fs::path dataFolder) : root_(std::move(dataFolder)) {}

ContentRollback::State ContentRollback::Load() const {
    State s;
    std::string text;
    if (!engine::ReadAllText(Path(kStateFile).string(), text)) return s;
    std::istringstream in(text);
    std::string field, value;
    while (in >> field >> value) {
        uint32_t n = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // A value must be a whole uint32: "12x" stops early and "4294967296" overflows, so the
        // pair is skipped and the field keeps what it had.
        if (ec != std::errc() || end != value.data() + value.size()) continue;
        if (field == "pending") s.pending = n;
        else if (field == "failed") s.failed = n;
        else if (field == "refused") s.refused = n;
    }
    return s;
}

// All three fields are rewritten together, so callers change a State they got from Load; a fresh
// one would wipe the refused version.
bool ContentRollback::Save(const State& s) const {
    const std::string text = "pending " + std::to_string(s.pending) + "\nfailed " + std::to_string(s.failed) +
                             "\nrefused " + std::to_string(s.refused) + "\n";
    std::string why;
    if (engine::WriteFileAtomic(Path(kStateFile), std::string_view(text), &why)) return true;
    DebugInfo::Log("roll-back: cannot record the boot state: " + why, LogLevel::Error);
    return false;
}

bool ContentRollback::HasNewContent() const {
    return engine::FileExists((Path(kFolder) / kKeptManifest).string());
}

bool ContentRollback::AtStartUp() {
    const fs::path journal = Path(kFolder) / kJournal;
    // With a journal present, files may already have been moved and the content may be a mix of
    // two sets, so the roll-back has to finish whatever the failure count says.
    if (engine::FileExists(journal.string())) {
        DebugInfo::Log("roll-back: finishing a roll-back that was cut off", LogLevel::Warining);
        return Restore();
    }
    State s = Load();
    if (engine::FileExists(Path(kMarkerFile).string())) {
        // The last boot of new content never reached the main scene.
        if (HasNewContent()) {
            ++s.failed;
            DebugInfo::Log("roll-back: the last boot of content version " + std::to_string(s.pending) +
                               " ended before the main scene (failed boots: " + std::to_string(s.failed) + ")", LogLevel::Warining);
            Save(s);
        }
        engine::DeleteFile(Path(kMarkerFile).string());
    }
    // Failures add up over starts: the first leaves failed at 1 and the content gets another try,
    // the second makes it 2 and rolls back. Those counted by BootFailed are acted on here too.
    if (s.failed >= 2 && HasNewContent()) return Restore();
    return false;
}

// The order lets a repeat begin from the top: journal, files, manifest, state, and the folder
// last, because it holds the journal and kept manifest that a repeat reads.
bool ContentRollback::Restore() {
    const fs::path folder = Path(kFolder);
    const fs::path journalFile = folder / kJournal;
    const AbVersion kept = ReadManifest(folder / kKeptManifest);
    // Without the old manifest there is no telling which files the old set had. A roll-back killed
    // while deleting its folder can also end here, with its files already back.
    if (!kept.Parsed() || !engine::FileExists((folder / kKeptManifest).string())) {
        DebugInfo::Log("roll-back: the kept manifest does not read; the copies are dropped, nothing is put back", LogLevel::Error);
        engine::DeleteFolder(folder.string());
        engine::DeleteFile(Path(kMarkerFile).string());
        State s = Load();
        s.pending = s.failed = 0;
        Save(s);
        return false;
    }
    AbVersion journal = ReadManifest(journalFile);
    if (!engine::FileExists(journalFile.string()) || !journal.Parsed()) {
        // Every key whose file may differ from the kept set: those the two
        // manifests disagree on (a key absent from one counts), and those
        // with an old copy (taken out of the record before the new one came).
        const AbVersion current = ReadManifest(Path(ConstTable::VersionFile));
        // The journal borrows the manifest format: ResourceVersion holds the version to refuse,
        // and the entries are blank because only their keys are used. The current manifest's
        // version stands in when nothing is pending.
        journal = AbVersion();
        journal.ResourceVersion = Load().pending;
        if (journal.ResourceVersion == 0) journal.ResourceVersion = current.ResourceVersion;
        auto add = [&](const std::string& key) {
            if (!journal.fileMD5DataList.ContainsKey(key) && AbVersion::IsValidKey(key) && !IsReservedKey(key))
                journal.fileMD5DataList.Add(key, AbFileVersionData{});
        };
        // With a kept set {a:1, b:2} and a current one {a:1, b:3, c:4} this adds b and c. Below,
        // b's old copy goes back, and c, which the old set lacks, is deleted.
        for (const auto& [key, entry] : current.fileMD5DataList) {
            const AbFileVersionData* old = kept.fileMD5DataList.Find(key);
            if (!old || !SameEntry(*old, entry)) add(key);
        }
        for (const auto& [key, entry] : kept.fileMD5DataList)
            if (!current.fileMD5DataList.ContainsKey(key)) add(key);
        std::vector<engine::FolderEntry> copies;
        engine::ListFolder((folder / kFiles).string(), copies, true);
        for (const auto& c : copies)
            if (!c.isFolder) add(c.path);
        // It has to be on disk before the first move: AtStartUp resumes by finding the journal,
        // and copies that have been moved can no longer be listed.
        if (!journal.Flush(journalFile.string())) {
            DebugInfo::Log("roll-back: cannot write its journal; it is tried again at the next start", LogLevel::Error);
            return false;
        }
    }
    // Read from the journal, not from the state: a repeat after the Save below finds pending at 0
    // and must still refuse the same version.
    const uint32_t from = journal.ResourceVersion;
    DebugInfo::Log("roll-back: content version " + std::to_string(from) +
                       " failed to boot twice; putting back version " + std::to_string(kept.ResourceVersion), LogLevel::Warining);
    bool ok = true;
    for (const auto& [key, unused] : journal.fileMD5DataList) {
        const fs::path target = root_ / key;
        const fs::path copy = folder / kFiles / key;
        std::string why;
        if (engine::FileExists(copy.string())) {
            if (!engine::CreateFolders(target.parent_path().string(), &why) || !engine::RenameFile(copy, target, &why)) {
                DebugInfo::Log("roll-back: cannot put back " + key + ": " + why, LogLevel::Error);
                ok = false;
            }
            continue;
        }
        // No copy: either it went back already, or the old set read the
        // package's file, or the update added the key.
        const AbFileVersionData* old = kept.fileMD5DataList.Find(key);
        // Downloaded 1 means the old set read this key from the data folder, so the file there may
        // be the old one, put back by an earlier try; deleting it would lose it.
        if (old && old->downloaded == 1) continue;
        if (!engine::DeleteFile(target.string(), &why)) {
            DebugInfo::Log("roll-back: cannot delete " + key + ": " + why, LogLevel::Error);
            ok = false;
        }
    }
    if (!ok) return false;  // the journal stays: the next start tries again
    std::string why;
    // The manifest follows the files, so it does not describe old files that are not back yet. It
    // is copied, not renamed, because a repeat has to read the kept one again.
    if (!engine::CopyFile((folder / kKeptManifest).string(), Path(ConstTable::VersionFile).string(), &why)) {
        DebugInfo::Log("roll-back: cannot put back the manifest: " + why, LogLevel::Error);
        return false;
    }
    State s = Load();
    s.pending = 0;
    s.failed = 0;
    s.refused = from;
    if (!Save(s)) return false;
    engine::DeleteFile(Path(kMarkerFile).string());
    if (!engine::DeleteFolder(folder.string(), &why)) DebugInfo::Log("roll-back: cannot remove its folder: " + why, LogLevel::Error);
    DebugInfo::Log("roll-back: rolled back from content version " + std::to_string(from) + " to " +
                       std::to_string(kept.ResourceVersion) + "; version " + std::to_string(from) +
                       " is not taken again", LogLevel::Warining);
    return true;
}

// A second update over content that has not booted keeps the first manifest: a device on 5 with 6
// pending that is offered 7 still keeps 5, while pending becomes 7 and failed 0. Resuming the same
// version leaves its count alone.
bool ContentRollback::BeginUpdate(const AbVersion& local, uint32_t serverVersion, std::string* error) {
    const fs::path keptFile = Path(kFolder) / kKeptManifest;
    if (!engine::FileExists(keptFile.string())) {
        // A copy left by an update whose manifest never got here is stale.
        engine::DeleteFolder(Path(kFolder).string());
        auto bytes = local.ToBytes();
        if (!bytes) {
            if (error) *error = "the local manifest cannot be encoded";
            return false;
        }
        if (!engine::WriteFileAtomic(keptFile, *bytes, error)) return false;
    }
    State s = Load();
    if (s.pending != serverVersion) {
        s.pending = serverVersion;
        s.failed = 0;
    }
    if (!Save(s)) {
        if (error) *error = "cannot record the boot state";
        return false;
    }
    return true;
}

// Must come after BeginUpdate, which may clear the folder that holds the copies.
bool ContentRollback::KeepOldCopy(const std::string& key, std::string* error) {
    if (!AbVersion::IsValidKey(key) || IsReservedKey(key)) {
        if (error) *error = "refusing the content key \"" + key + "\"";
        return false;
    }
    const fs::path target = root_ / key;
    const fs::path copy = Path(kFolder) / kFiles / key;
    // No file at the target means nothing to save. When a copy exists, the file at the target came
    // later, and moving it would overwrite the old set's file.
    if (!engine::FileExists(target.string()) || engine::FileExists(copy.string())) return true;
    return engine::CreateFolders(copy.parent_path().string(), error) && engine::RenameFile(target, copy, error);
}

void ContentRollback::BootStarting() {
    if (!HasNewContent()) return;
    std::string why;
    if (!engine::WriteFileAtomic(Path(kMarkerFile), std::string_view("booting\n"), &why))
        DebugInfo::Log("roll-back: cannot set the boot marker: " + why, LogLevel::Error);
}

void ContentRollback::BootFailed(const std::string& why) {
    if (!HasNewContent()) return;
    State s = Load();
    ++s.failed;
    DebugInfo::Log("roll-back: content version " + std::to_string(s.pending) + " failed to boot (" + why +
                       "); failed boots: " + std::to_string(s.failed), LogLevel::Warining);
    // The marker goes only once the count is saved; otherwise it stays and AtStartUp counts this
    // boot instead.
    if (Save(s)) engine::DeleteFile(Path(kMarkerFile).string());
}

void ContentRollback::Booted() {
    if (!HasNewContent() && !engine::FileExists(Path(kMarkerFile).string())) return;
    State s = Load();
    // The copies first: a kill in between leaves a marker with nothing to
    // roll back to, which the next start only clears.
    std::string why;
    if (!engine::DeleteFolder(Path(kFolder).string(), &why)) {
        DebugInfo::Log("roll-back: cannot remove the roll-back copies: " + why, LogLevel::Error);
        return;
    }
    engine::DeleteFile(Path(kMarkerFile).string());
    if (s.pending || s.failed) {
        DebugInfo::Log("roll-back: content version " + std::to_string(s.pending) +
                        " booted; its roll-back copies are removed", LogLevel::Normal);
        s.pending = s.failed = 0;
        Save(s);
    }
}

void ContentRollback::Discard(const std::string& why) {
    if (!HasNewContent()) return;
    DebugInfo::Log("roll-back: copies dropped: " + why, LogLevel::Normal);
    engine::DeleteFolder(Path(kFolder).string());
    engine::DeleteFile(Path(kMarkerFile).string());
    State s = Load();
    s.pending = s.failed = 0;
    Save(s);
}

}  // namespace VeltoEngine
