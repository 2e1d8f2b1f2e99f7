#pragma once
// Roll-back of server content that fails to boot.
//
// A server update moves every file it replaces into the roll-back folder of
// the data folder (the first old copy of a file is kept, never a later
// one), together with the local manifest from before the update, until the
// new content has booted: preload finished, "Main" ran, the main scene is
// active. Then the copies go.
//
// While the copies are kept, the content is new: each boot of it sets a
// marker file from the start of the preload until the main scene is
// active. A boot that fails (a Lua error in "Main", a failed preload, or a
// process that died with the marker set, seen at the next start) is
// counted. At the start after the second failed boot of the same version
// the old files and manifest go back, the files the update added are
// deleted, and that server version is refused: the update decision treats
// it as no update until the server offers another.
//
// A roll-back first writes a journal (the keys to put back and the version
// to refuse); every step after it can be repeated, so a roll-back cut off
// by a kill finishes at the next start.
//
// Everything is kept in files under the data folder, under names that
// velto-pack refuses as content keys (IsReservedKey):
//   .velto-rollback/velto.bytes   the manifest from before the update
//   .velto-rollback/files/KEY     the old copies
//   .velto-rollback/restore       the journal of a roll-back under way
//   .velto-boot                   pending version, failed boots, refused version
//   .velto-booting                the marker of a boot under way
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/update/AbVersion.h"

namespace VeltoEngine {

class ContentRollback {
public:
    static constexpr const char* kFolder = ".velto-rollback";
    static constexpr const char* kStateFile = ".velto-boot";
    static constexpr const char* kMarkerFile = ".velto-booting";
    // Every name the host keeps beside the content starts so.
    static constexpr std::string_view kReservedPrefix = ".velto-";

    // A key that may not name a content file: the local manifest's own
    // name, or a top-level name starting with ".velto-".
    static bool IsReservedKey(std::string_view key);

    struct State {
        uint32_t pending = 0;  // the server version whose content has not booted yet
        uint32_t failed = 0;   // failed boots of it
        uint32_t refused = 0;  // the version rolled back from; 0: none
    };

    // `dataFolder` is the writable data folder.
    explicit ContentRollback(std::filesystem::path dataFolder);

    // At the start of a start-up, before any content is read: finishes a
    // roll-back a kill cut off, counts a boot that died with the marker
    // set, and rolls back after the second failed boot. True when the
    // content was rolled back.
    bool AtStartUp();

    State Load() const;
    // Server versions the update decision must not take.
    uint32_t RefusedVersion() const { return Load().refused; }
    // Roll-back copies are kept: the content on the device has not booted.
    bool HasNewContent() const;

    // A server update of `serverVersion` is about to replace files: the
    // local manifest `local` (as on disk) is kept, unless a manifest is
    // kept already, and the version becomes the pending one.
    bool BeginUpdate(const AbVersion& local, uint32_t serverVersion, std::string* error);
    // Before a new file is renamed over `key`: the file there moves into
    // the roll-back folder, unless an old copy of it is kept already.
    bool KeepOldCopy(const std::string& key, std::string* error);

    // The boot of new content starts (the preload): the marker is set.
    void BootStarting();
    // It failed in this process: counted, marker off.
    void BootFailed(const std::string& why);
    // The main scene is active: the copies, the marker and the count go.
    void Booted();
    // A newer packaged set replaced the content: nothing to roll back to.
    void Discard(const std::string& why);

private:
    std::filesystem::path Path(std::string_view rel) const { return root_ / rel; }
    bool Save(const State& s) const;
    // Puts the kept files and manifest back, from the journal (written
    // first when missing).
    bool Restore();

    std::filesystem::path root_;
};

}  // namespace VeltoEngine
