#pragma once
// The application's own platform-side classes, reached by static method
// calls on a class named at run time ("<package>.AndroidAPI",
// "<package>.TalkDataManager"). Answers come back as messages: a method
// name and one string, sent to a scene object found by name.
//
// Backends:
//  - DesktopNativePlatform (shipped on Linux): answers the way the device
//    side does, deterministically, and logs every call and answer.
//  - Android (not written yet). Plan: one JNI backend holding the JavaVM
//    from JNI_OnLoad. CallStatic attaches the calling thread, turns the
//    dotted class name into "a/b/C" form, does FindClass through the
//    application class loader (FindClass from a native thread sees only
//    system classes, so the loader is cached at start-up), builds the
//    method signature from the argument kinds (String -> Ljava/lang/String;,
//    int -> I; return V, or Ljava/lang/String; for GetPlatform), calls it,
//    and deletes every local reference before returning; a pending Java
//    exception is described, cleared and logged. A new class handle per
//    call, as the callers expect. The Java side answers through one native
//    method (object name, method, argument) that posts the message to the
//    main thread; NativeMessages::Post delivers it on the next frame.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace VeltoEngine {

using NativeArg = std::variant<std::string, int32_t>;

class INativePlatform {
public:
    virtual ~INativePlatform() = default;
    // Calls a static method of the named class; answers its string result
    // (empty for methods without one).
    virtual std::string CallStatic(const std::string& className, const std::string& method,
                                   const std::vector<NativeArg>& args) = 0;
};

// The backend in use. Until one is installed, the desktop backend serves.
INativePlatform& NativePlatform();
// Installs a backend; none puts the desktop backend back.
void SetNativePlatform(std::shared_ptr<INativePlatform> platform);

std::string NativeArgText(const NativeArg& arg);

}  // namespace VeltoEngine
