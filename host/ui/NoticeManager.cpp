/*
 * Feeds queued notices to the screen through one coroutine. ShowNotice hides the object, queues it
 * in _noticeTrans and starts ShowLoop if none is running; the loop makes room, raises the shown
 * notices and moves the next one into _noticeList. ClearAllNotices empties both lists and stops
 * the loop.
 */
#include "host/ui/NoticeManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "host/base/DebugInfo.h"
#include "host/ui/Notice.h"

void NoticeManager::ShowNotice(engine::RectTransform* rectTran) {
    if (!rectTran) {
        VeltoEngine::DebugInfo::Log("Notice Transform is null!", VeltoEngine::LogLevel::Normal);
        return;
    }
    rectTran->gameObject()->SetActive(false);
    _noticeTrans.push_back(rectTran->RefAs<engine::RectTransform>());
    // The task itself is checked too, so a flag left set by a loop that has ended cannot block a
    // new one.
    if (!isLoop || !loop_.Running()) {
        isLoop = true;
        loop_ = StartTask(ShowLoop());
    }
}

// Notices that went by themselves, or were destroyed from outside, no
// longer hold a slot.
void NoticeManager::DropGone() {
    std::erase_if(_noticeList, [](const engine::Ref<Notice>& n) { return !n || !n->Showing(); });
}

int NoticeManager::ShownCount() const {
    int n = 0;
    for (auto& r : _noticeList)
        if (r && r->Showing()) ++n;
    return n;
}

engine::Task NoticeManager::ShowLoop() {
    for (;;) {
        if (_noticeTrans.empty()) {
            isLoop = false;
            co_return;
        }
        DropGone();
        // New notices are appended, so the front is the oldest. With _MaxNum at 3 and three
        // listed, one goes and two stay.
        if (static_cast<int>(_noticeList.size()) >= _MaxNum) {
            if (Notice* oldest = _noticeList.front().get()) oldest->HideAni();
            _noticeList.erase(_noticeList.begin());
        }
        for (auto& r : _noticeList)
            if (Notice* n = r.get()) n->MoveAni();
        // As long as the rise in MoveAni, so the slot is free when the next notice appears.
        co_await engine::WaitSeconds{0.2};
        // The queue may have changed during the wait, and back() on an empty vector is undefined.
        if (_noticeTrans.empty()) continue;
        engine::Ref<engine::RectTransform> next = _noticeTrans.back();
        _noticeTrans.pop_back();
        if (engine::RectTransform* rt = next.get()) {
            rt->gameObject()->SetActive(true);
            if (Notice* n = rt->gameObject()->GetComponent<Notice>()) {
                n->ShowAni();
                auto self = n->RefAs<Notice>();
                // An object queued again while still listed keeps its single entry, so it is not
                // raised twice per round.
                if (std::find(_noticeList.begin(), _noticeList.end(), self) == _noticeList.end())
                    _noticeList.push_back(self);
            }
        }
        co_await engine::WaitSeconds{delayTime};
    }
}

void NoticeManager::ClearAllNotices() {
    for (auto& r : _noticeList)
        if (Notice* n = r.get()) n->HideAni();
    _noticeList.clear();
    // Queued objects are Lua's copies made only to be shown: dropped from
    // the queue they would stay behind, hidden, for good.
    for (auto& r : _noticeTrans)
        if (engine::RectTransform* rt = r.get()) rt->gameObject()->world()->Destroy(rt->gameObject());
    _noticeTrans.clear();
    // OnTerminate also leads here, so the engine's presence is checked before its task list is
    // used.
    if (engine::Engine::HasCurrent()) engine::Engine::Current().tasks().Stop(loop_);
    loop_ = {};
    isLoop = false;
}

void NoticeManager::OnTerminate() { ClearAllNotices(); }
