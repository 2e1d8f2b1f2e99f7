#pragma once
// The cache folder of a `velto dev` run: the content source folder's
// bundles, built by the pipeline's own bundle builder (only what changed),
// laid out as an unpacked application package, and a data folder of the
// run's own, kept across runs.
//
//   CACHE/package/assets/   the bundles, dependency.xab, velto.bytes
//   CACHE/data/             the writable data folder
#include <filesystem>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "host/core/Initialize.h"

namespace app {

struct DevCache {
    std::filesystem::path source;   // absolute
    std::filesystem::path luaFolder;  // source/Lua
    std::filesystem::path root;
    std::filesystem::path package;  // root/package, a folder package
    std::filesystem::path assets;   // package/assets
    std::filesystem::path data;     // root/data

    // Checks the folders and makes the cache's. The default cache is
    // $XDG_CACHE_HOME (or ~/.cache) /velto/dev/NAME-HASH, HASH from the
    // source's absolute path, so two content folders never share one.
    static bool Open(const DevOptions& options, DevCache& out, std::string& error);

    // Brings the bundles up to date with the source; `rebuilt` gets the
    // bundles written. The package's manifest follows when any changed.
    // A failure leaves the last good bundles.
    bool Update(std::vector<std::string>* rebuilt, std::string& error) const;

    // The source's own server list and configuration (serverlist.json,
    // config.xml at its top), each empty when absent.
    Initialize::LocalContent LocalContent() const;

    // Empties the data folder (--fresh).
    bool ClearData(std::string& error) const;
};

}  // namespace app
