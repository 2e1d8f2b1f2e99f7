/*
 * Applies source changes to a running game from the engine's Input phase. Poll gathers changed
 * paths from the watcher and hands them to Apply as one batch; Apply reloads scripts one by one
 * through LuaHost and runs a single DevCache::Update for all other content. Build failures, reload
 * failures and Lua errors share one overlay, which a batch hides only if it applied something and
 * nothing in it failed.
 */
#include "app/DevSession.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "host/core/ConstTable.h"
#include "host/resources/MemoryDataManager.h"
#include "host/resources/ResourceManager.h"
#include "host/script/LuaHost.h"
#include "tools/pack/BundleBuilder.h"

namespace app {
namespace {

bool IsScript(const std::string& file) {
    // "Lua/" and ".lua" take 4 characters each, so a size above 8 demands a name between them:
    // Lua/a.lua passes, Lua/.lua does not. It also keeps size() - 4 from wrapping on short names.
    return file.size() > 8 && file.compare(0, 4, "Lua/") == 0 && file.compare(file.size() - 4, 4, ".lua") == 0;
}

}  // namespace

DevSession::DevSession(engine::Engine& engine, const DevCache& cache)
    : engine_(engine), cache_(cache), overlay_(engine.world()) {
    std::string why;
    // A watcher that cannot start costs only the live reload; the run goes on and Lua errors still
    // reach the overlay.
    if (watcher_.Start(cache.source, &why))
        engine::LogInfo("dev: watching " + cache.source.string() + " for changes");
    else
        engine::LogWarning("dev: no live reload (" + why + ")");
    hook_ = engine_.AddHook(engine::Phase::Input, [this] { Poll(); });
    LuaHost::SetErrorListener([this](const std::string& what, const std::string& message) {
        overlay_.Show("Lua error in " + what, message);
    });
}

DevSession::~DevSession() {
    // Both callbacks capture `this`, so they must be gone before the members are destroyed.
    LuaHost::SetErrorListener(nullptr);
    engine_.RemoveHook(hook_);
}

void DevSession::Poll() {
    const double now = engine_.time().unscaledTime;
    // Every new change restarts the wait: with saves at 1.00 s and 1.10 s the batch is due at 1.25
    // s. The set folds repeated changes to one file into one entry.
    for (std::string& file : watcher_.Poll()) {
        pending_.insert(std::move(file));
        lastChange_ = now;
    }
    // Editors write a file in steps, and a save often touches several:
    // wait until the folder has been quiet for a moment.
    if (pending_.empty() || now - lastChange_ < kQuietSeconds) return;
    std::vector<std::string> files(pending_.begin(), pending_.end());
    // Emptied before Apply, so files of a failed batch are not retried until they change again.
    pending_.clear();
    Apply(files);
}

void DevSession::Failed(const std::string& title, const std::string& message) {
    engine::LogError("dev: " + title + ": " + message);
    overlay_.Show(title, message);
}

void DevSession::Apply(const std::vector<std::string>& files) {
    // `did` tells a batch that applied something from one that had nothing to apply, such as a
    // lone dev-only file; the latter leaves a shown error in place.
    bool content = false, ok = true, did = false;
    for (const std::string& file : files) {
        if (IsScript(file)) {
            if (!ApplyScript(file)) ok = false;
            else did = true;
        } else if (velto::pack::IsDevOnlyFile(file)) {
            engine::LogInfo("dev: " + file + " changed; it is read when the run starts");
        } else if (file.compare(0, 4, "Lua/") != 0) {
            // One flag is enough, as the update compares the whole source. A file under Lua/ that
            // is neither a script nor dev-only matches no branch and is ignored.
            content = true;
        }
    }
    if (content) {
        if (ApplyContent()) did = true;
        else ok = false;
    }
    if (ok && did) {
        ++applied_;
        overlay_.Hide();
    }
}

bool DevSession::ApplyScript(const std::string& file) {
    LuaHost* host = LuaHost::Instance();
    if (!host || !host->IsOpen()) return true;  // nothing loaded yet: the scripts are read from SRC anyway
    std::vector<std::string> modules;
    std::string error;
    // The script is named relative to the Lua folder: Lua/GameLogic/Main.lua is passed as
    // GameLogic/Main.lua.
    if (!host->ReloadScript(file.substr(4), modules, error)) {
        // The gateway has shown a Lua error already; a missing file has not.
        Failed("Lua reload of " + file + " failed (the old code stays)", error);
        return false;
    }
    if (modules.empty()) engine::LogInfo("dev: " + file + " changed; not loaded yet, the next require reads it");
    return true;
}

bool DevSession::ApplyContent() {
    std::vector<std::string> rebuilt;
    std::string error;
    if (!cache_.Update(&rebuilt, error)) {
        Failed("content build failed (the old content stays)", error);
        return false;
    }
    // Either may be null; the rebuilt files then simply wait on disk for the first load.
    ResourceManager* rm = ResourceManager::Instance();
    MemoryDataManager* pools = MemoryDataManager::Instance();
    for (const std::string& bundle : rebuilt) {
        int dropped = 0;
        if (pools) dropped = pools->DropTemplatesOfBundle(bundle);
        // Loaded assets stay with their holders; the next load opens the new file.
        if (rm) rm->UnloadAllAssetsInAssetBundle(bundle, false);
        // The dependency bundle was just unloaded above, so its data is loaded again at once.
        if (rm && bundle == VeltoEngine::ConstTable::AssetBundleDependency) rm->LoadAssetBundleDependency();
        engine::LogInfo("dev: rebuilt " + bundle + (dropped ? " (" + std::to_string(dropped) + " pooled templates dropped)" : ""));
    }
    return true;
}

}  // namespace app
