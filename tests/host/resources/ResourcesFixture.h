/*
 * Builds the world that resource tests run in, and the bytes they feed it. JSON from TemplateJson
 * goes through CompiledTemplate to become a template that a test adds to a bundle, and
 * ManifestBundle does the like for dependency entries. Package files go in through the
 * constructor, or later through storage, while WriteData fills the writable data folder. The
 * managers are singletons shared by the whole process, so each fixture creates them and takes them
 * down again.
 */
#pragma once
// An engine on a manual clock, a real package and data folder, and the
// resource managers (ResourceManager, MemoryDataManager, UIManager), torn
// down after each test. Content helpers build real bundles.
#include <gtest/gtest.h>

#include <string>

#include "engine/bundle/BundleFile.h"
#include "engine/bundle/BundleManifest.h"
#include "engine/bundle/ComponentRegistry.h"
#include "engine/bundle/ObjectTemplate.h"
#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/files/TestStorage.h"
#include "host/core/ConstTable.h"
#include "host/base/Messenger.h"
#include "host/resources/MemoryDataManager.h"
#include "host/resources/ResourceManager.h"
#include "host/scenes/UIManager.h"

namespace velto_test {

// A component with a field, for templates in tests.
struct Tag : engine::Component {
    std::string value;
};

// Runs for each fixture, so registering the same name repeatedly has to work. The strings "Tag"
// and "value" are the ones TemplateJson writes, so change them together.
inline void RegisterTag() { engine::ComponentRegistry::Shared().Register<Tag>("Tag").Field("value", &Tag::value); }

inline std::string CompiledTemplate(const std::string& json) {
    std::string out, error;
    EXPECT_TRUE(engine::CompileTemplate(json, out, &error)) << error;
    return out;
}

// {"name": name, "components": [{"type": "Tag", "value": tag}], "children": children}
inline std::string TemplateJson(const std::string& name, const std::string& tag, const std::string& children = "[]") {
    // The arguments are pasted in unescaped: a quote or backslash in them would break the JSON,
    // and children has to be a complete array.
    return R"({"name": ")" + name + R"(", "components": [{"type": "Tag", "value": ")" + tag + R"("}], "children": )" +
           children + "}";
}

inline std::string ManifestBundle(const std::vector<engine::BundleManifest::Entry>& direct) {
    std::vector<engine::BundleManifest::Entry> complete;
    EXPECT_TRUE(engine::BundleManifest::Complete(direct, complete));
    engine::BundleWriter w;
    w.Add("assetbundlemanifest", engine::AssetKind::Manifest, engine::BundleManifest::ToJson(complete));
    return w.Serialize();
}

struct ResourcesFixture : EngineFixture {
    explicit ResourcesFixture(const Assets& assets = {}) : storage(assets) {
        RegisterTag();
        ResourceManager::Create();
        MemoryDataManager::Create();
        UIManager::Create();
    }
    // Managers go in the reverse order of their creation. Each is checked first, since a test may
    // already have terminated it. The members log and storage still exist here, because they are
    // destroyed after this body.
    ~ResourcesFixture() {
        if (auto* m = UIManager::Instance()) m->Terminate();
        if (auto* m = MemoryDataManager::Instance()) m->Terminate();
        if (auto* m = ResourceManager::Instance()) m->Terminate();
        VeltoEngine::Messenger::Cleanup();
        VeltoEngine::ConstTable::ResetToDefaults();
    }
    ResourceManager& rm() { return *ResourceManager::Instance(); }
    MemoryDataManager& pools() { return *MemoryDataManager::Instance(); }
    void WriteData(const std::string& rel, const std::string& bytes) { TempDir::Write(storage.DataFile(rel), bytes); }

    engine::ScopedLogCapture log;
    TestStorage storage;
};

}  // namespace velto_test
