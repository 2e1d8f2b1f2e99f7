#pragma once
// Toast notices: queued by Lua, shown one at a time (the newest queued
// first), each pushing the ones on screen up a slot, at most three on
// screen (a fourth removes the oldest at once).
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "host/base/StageAllSceneSingleton.h"

namespace engine {
class RectTransform;
}
class Notice;

class NoticeManager : public VeltoEngine::StageAllSceneSingleton<NoticeManager> {
public:
    int _MaxNum = 3;
    std::vector<engine::Ref<Notice>> _noticeList;
    std::vector<engine::Ref<engine::RectTransform>> _noticeTrans;
    bool isLoop = false;
    float delayTime = 0.2f;

    void ShowNotice(engine::RectTransform* rectTran);
    void ClearAllNotices();

    // Notices on screen now (tests).
    int ShownCount() const;

    void OnTerminate() override;

private:
    engine::Task ShowLoop();
    void DropGone();
    engine::TaskHandle loop_;
};
