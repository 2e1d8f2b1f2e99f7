/*
 * Runs the countdown: SetEndTime arms it, FixedUpdate advances the held time from the clock, and
 * Refresh draws what is left. The step that reaches the end only redraws; the callback comes on
 * the following step.
 */
#include "host/script/TickTimer.h"

#include <algorithm>

#include "engine/ui/Text.h"
#include "host/core/GameManager.h"
#include "engine/ui/Image.h"
#include "host/ui/ProgressBar.h"

uint32_t TickTimer::Now() {
    if (clock_) return clock_();
    GameManager* gm = GameManager::Instance();
    return gm ? gm->SystemTime() : 0;
}

void TickTimer::SetEndTime(uint32_t endTime) {
    m_endTime = endTime;
    m_curTime = Now();
    // An end already reached leaves the timer off, so the callback does not fire for it.
    m_bEnable = m_curTime < m_endTime;
    Refresh();
}

void TickTimer::FixedUpdate() {
    if (!m_bEnable) return;
    if (m_curTime < m_endTime) {
        const uint32_t now = Now();
        // The first test keeps the unsigned subtraction from wrapping when the clock steps back.
        if (now >= m_curTime && now - m_curTime >= TickTime) {
            m_curTime = now;
            Refresh();
        }
        return;
    }
    m_curTime = m_endTime;
    Refresh();
    // Off before the callback, so a listener may call SetEndTime to start again.
    m_bEnable = false;
    m_onTimeCallBack.Invoke();
}

void TickTimer::Refresh() {
    const uint32_t left = m_curTime < m_endTime ? m_endTime - m_curTime : 0;
    if (ProgressBar* bar = m_progress.get()) {
        // With no full duration there is nothing left to show as missing.
        const float share = m_upNeedTime == 0
                                ? 1.0f
                                : std::clamp(1.0f - static_cast<float>(left) / static_cast<float>(m_upNeedTime), 0.0f,
                                             1.0f);
        bar->SetValue(share);
    }
    // With 3725 seconds left this reads 01:02:05.
    if (engine::Text* text = m_timer.get()) {
        strTime.Begin();
        strTime.Append(static_cast<int>(left / 3600), 2);
        strTime.Append(":");
        strTime.Append(static_cast<int>(left % 3600 / 60), 2);
        strTime.Append(":");
        strTime.Append(static_cast<int>(left % 60), 2);
        text->SetText(strTime.ToString());
    }
}
