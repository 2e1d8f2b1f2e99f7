#pragma once
// Delivery of the platform side's answers: a method by name, with one
// string, on a scene object found by name, on the main thread.
#include <string>

namespace VeltoEngine {

// A component that takes answers with their string. Components without it
// get the call through the engine's call by name (without the string).
class INativeMessageReceiver {
public:
    virtual ~INativeMessageReceiver() = default;
    // True when the method was handled.
    virtual bool OnNativeMessage(const std::string& method, const std::string& arg) = 0;
};

class NativeMessages {
public:
    // Delivers now. False when no active object has the name or no
    // component on it takes the method.
    static bool Send(const std::string& objectName, const std::string& method, const std::string& arg);
    // Delivers on the next frame, as answers from the platform side arrive.
    static void Post(const std::string& objectName, const std::string& method, const std::string& arg);
};

}  // namespace VeltoEngine
