#pragma once
// An engine on a manual clock, a real package and data folder, the desktop
// platform side, and the process-wide state of the host put back after.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/files/TestStorage.h"
#include "host/core/ConstTable.h"
#include "host/core/Initialize.h"
#include "host/base/Messenger.h"
#include "host/platform/DesktopNativePlatform.h"
#include "host/platform/SystemSettings.h"

namespace velto_test {

struct BootFixture : EngineFixture {
    explicit BootFixture(const Assets& assets = {}) : storage(assets) {
        VeltoEngine::SetNativePlatform(native);
    }
    ~BootFixture() {
        if (auto* s = SystemSettings::Instance()) s->Terminate();
        VeltoEngine::Messenger::Cleanup();
        VeltoEngine::ConstTable::ResetToDefaults();
        VeltoEngine::SetNativePlatform(nullptr);
        Initialize::SetPresenter(nullptr);
        Initialize::ClearFailureReason();
    }

    TestStorage storage;
    std::shared_ptr<VeltoEngine::DesktopNativePlatform> native = std::make_shared<VeltoEngine::DesktopNativePlatform>();
    engine::ScopedLogCapture log;
};

}  // namespace velto_test
