#pragma once
// The start-up's loading screen: progress bar with its caption, rotating
// tips, and whether the loading counts as finished. The screen comes from
// the object template at PrefabPath; without one, a plain screen with the
// same node paths stands in, so the start-up still shows its dialogs.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "host/core/UiNodes.h"

class LoadingBase : public engine::Component {
public:
    std::string PrefabPath;
    engine::Ref<engine::GameObject> UILoading;

    void Init();
    void RandomText();
    void LoadingCallBack(float percent);
    void Over() { _LoadingOver = true; }
    bool IsLoadingOver() const { return _LoadingOver; }
    void StopNotice(bool flag) { _NoticeStopped = flag; }
    bool NoticeStopped() const { return _NoticeStopped; }
    float LoadingPercent() const;

    // The screen's nodes; none before Init.
    VeltoEngine::IUiNodes* Nodes() const { return nodes_.get(); }

    void Start() override;

    inline static const std::vector<std::string> tips = {
        "提示：体力每15分钟会恢复一点",
        "提示：充值vip会有更多特权",
        "提示：小游戏可以赚金币",
    };

    // The screen with every node the start-up uses, under `parent`.
    static engine::GameObject* BuildDefaultScreen(engine::GameObject* parent);

private:
    engine::Task RotateTips();

    std::unique_ptr<VeltoEngine::IUiNodes> nodes_;
    bool _LoadingOver = false;
    std::vector<std::string> _RandomTextList;
    bool _NoticeStopped = false;
};
