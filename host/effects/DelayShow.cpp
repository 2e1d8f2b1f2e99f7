#include "host/effects/DelayShow.h"

#include "engine/core/GameObject.h"

void DelayShow::Awake() {
    RegisterMethod("DelayFunc", [this] { DelayFunc(); });
}

void DelayShow::Start() {
    started_ = true;
    Arm();
}

void DelayShow::Arm() {
    waiting_ = true;
    hiding_ = true;
    gameObject()->SetActive(false);
    hiding_ = false;
    CancelInvoke("DelayFunc");
    Invoke("DelayFunc", delayTime);
}

// A later hand-out arms again; the showing by DelayFunc does not.
void DelayShow::OnEnable() {
    if (started_ && !waiting_) Arm();
    else waiting_ = false;
}

// Deactivated by someone else (back to the pool): the pending call goes.
void DelayShow::OnDisable() {
    if (hiding_) return;
    CancelInvoke("DelayFunc");
    waiting_ = false;
}

void DelayShow::DelayFunc() { gameObject()->SetActive(true); }
