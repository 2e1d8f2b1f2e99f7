#pragma once
// The crash reporter's component on the log manager's object. On a desktop
// nothing is sent anywhere; the attachment and the user id are logged.
#include <string>

#include "engine/core/Component.h"

class CrashReporter : public engine::Component {
public:
    void SetUserId(const std::string& id);
    const std::string& userId() const { return userId_; }

private:
    std::string userId_;
};
