/*
 * Turns C++ type information into readable names. The ABI demangler gives the C++ spelling, and
 * FullTypeName rewrites its scope separators as dots.
 */
#include "host/base/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace VeltoEngine {

namespace {
std::string Demangle(const char* mangled) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}
}  // namespace

std::string DemangledName(const std::type_info& type) { return Demangle(type.name()); }
std::string DemangledName(std::type_index type) { return Demangle(type.name()); }

std::string FullTypeName(const std::type_info& type) {
    std::string name = DemangledName(type);
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // Consumes both colons for one dot: "A::B" gives "A.B", inside template arguments too.
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

}  // namespace VeltoEngine
