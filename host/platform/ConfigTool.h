#pragma once
// Typed readers of XML attributes that log and fall back instead of failing.
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "host/net/MiniXmlParser.h"
#include "host/net/StringParser.h"

namespace VeltoEngine {

class ConfigTool {
public:
    // The attribute as T; T's default when the node is none, the name is
    // empty, the attribute is missing or empty, or it does not convert
    // (the last logged).
    template <class T>
    static T GetAttribute(const XmlElement* node, std::string_view name) {
        T value{};
        GetAttribute(node, name, value);
        return value;
    }
    // False when the node is none or the name empty. True with `value`
    // unchanged when the attribute is missing or empty. Otherwise `value` is
    // the converted attribute and true; a conversion error logs, sets T's
    // default and gives false.
    template <class T>
    static bool GetAttribute(const XmlElement* node, std::string_view name, T& value) {
        if (!node || name.empty()) return false;
        const std::string* text = node->Attribute(name);
        if (!text || text->empty()) return true;
        std::string why;
        Value v = StringParser::TryParseObject(*text, ValueTypeOf<T>::value, &why);
        if (const T* p = std::get_if<T>(&v)) {
            value = *p;
            return true;
        }
        Failed(name, "\"" + *text + "\" is not " + why);
        value = T{};
        return false;
    }
    // "x,y,z"; the zero vector when missing or malformed.
    static glm::vec3 GetAttributeVector3(const XmlElement* node, std::string_view name) {
        return GetAttribute<glm::vec3>(node, name);
    }
    template <class T>
    static bool GetAttributeGreater(const XmlElement* node, std::string_view name, T& value, T reference) {
        return GetAttribute(node, name, value) && value > reference;
    }
    template <class T>
    static bool GetAttributeLess(const XmlElement* node, std::string_view name, T& value, T reference) {
        return GetAttribute(node, name, value) && value <= reference;
    }
    template <class T>
    static bool GetAttributeRange(const XmlElement* node, std::string_view name, T& value, T min, T max) {
        return GetAttribute(node, name, value) && min < value && value < max;
    }

private:
    static void Failed(std::string_view name, const std::string& message);
};

}  // namespace VeltoEngine
