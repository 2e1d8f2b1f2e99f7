#pragma once
// Readable type names: "GameManager" for a class outside a namespace,
// "VeltoEngine.DebugInfo" inside one. Manager objects are named this way
// and the event bus names listener types with it.
#include <string>
#include <typeindex>
#include <typeinfo>

namespace VeltoEngine {

// The demangled C++ name, e.g. "VeltoEngine::Callback<int>".
std::string DemangledName(const std::type_info& type);
std::string DemangledName(std::type_index type);
// The dotted full name, e.g. "VeltoEngine.DebugInfo".
std::string FullTypeName(const std::type_info& type);

template <class T>
std::string FullTypeName() { return FullTypeName(typeid(T)); }

}  // namespace VeltoEngine
