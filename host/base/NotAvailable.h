#pragma once
// An operation whose work is not part of this build. It is thrown where the
// work would start, so a script that reaches it gets a Lua error naming the
// operation (the binding prefixes the operation's name), never a silent
// success.
#include <stdexcept>
#include <string>

namespace VeltoEngine {

class NotAvailable : public std::runtime_error {
public:
    // `what` says which work is missing ("the screen blur").
    explicit NotAvailable(const std::string& what) : std::runtime_error(what + " is not available in this build") {}
};

}  // namespace VeltoEngine
