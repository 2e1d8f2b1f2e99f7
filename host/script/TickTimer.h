#pragma once
// A countdown to an end time on the server clock (GameManager.SystemTime):
// shows the time left as hh:mm:ss and the elapsed share on a progress bar,
// refreshed at most every TickTime seconds of that clock on the physics
// step, and fires its event once when the end is reached.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIEvent.h"
#include "host/net/SpeedString.h"

namespace engine {
class Text;
}
class ProgressBar;

// An event of one listener: AddListener first removes every listener.
class TimeCallBack {
public:
    void AddListener(std::function<void()> action, std::shared_ptr<const void> origin = {}) {
        event_.RemoveAllListeners();
        if (action) event_.AddListener(std::move(action), std::move(origin));
    }
    void RemoveAllListeners() { event_.RemoveAllListeners(); }
    void Invoke() const { event_.Invoke(); }
    int listenerCount() const { return event_.listenerCount(); }

private:
    engine::UIEvent<> event_;
};

class TickTimer : public engine::Component {
public:
    TimeCallBack m_onTimeCallBack;
    uint32_t m_endTime = 0;
    uint32_t TickTime = 1;
    uint32_t m_upNeedTime = 0;
    uint32_t m_curTime = 0;
    bool m_bEnable = false;
    engine::Ref<ProgressBar> m_progress;
    engine::Ref<engine::Text> m_timer;
    VeltoEngine::SpeedString strTime{20};

    void SetEndTime(uint32_t endTime);
    void SetUpNeedTime(uint32_t seconds) { m_upNeedTime = seconds; }

    void FixedUpdate() override;

    // The server clock; GameManager's unless a test sets another.
    static void SetClock(std::function<uint32_t()> clock) { clock_ = std::move(clock); }
    static uint32_t Now();

private:
    void Refresh();
    inline static std::function<uint32_t()> clock_;
};
