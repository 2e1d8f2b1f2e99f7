#pragma once
// The framework's XML files through a small element model: a tag,
// attributes in document order, text, and child elements. Reading goes
// through pugixml; writing produces the exact layout the files use:
//
//   <?xml version="1.0" encoding="UTF-8" standalone="yes"?>CR LF
//   <root>CR LF
//     <Element a="1">text</Element>CR LF
//   </root>CR LF
//
// Malformed input gives nullopt with an error logged, never a throw.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VeltoEngine {

class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(std::string tag, std::string text = {}) : Tag(std::move(tag)), Text(std::move(text)) {}

    std::string Tag;
    // The element's own character data (text and CDATA children joined).
    std::string Text;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::vector<XmlElement> Children;

    // The attribute's value, or none when it is absent.
    const std::string* Attribute(std::string_view name) const;
    // The attribute's value, or `fallback` when it is absent.
    std::string AttributeOr(std::string_view name, std::string_view fallback = {}) const;
    // Sets or replaces an attribute, keeping its place when it exists.
    void SetAttribute(std::string name, std::string value);
    XmlElement& AddChild(XmlElement child);
    // The first child, or none.
    const XmlElement* FirstChild() const { return Children.empty() ? nullptr : &Children.front(); }
    // The first child with that tag, or none.
    const XmlElement* Child(std::string_view tag) const;
};

class MiniXmlParser {
public:
    // The shared parser.
    static MiniXmlParser& Instance();

    // Deeper documents are rejected (a bound for outside input).
    static constexpr int kMaxDepth = 256;
    static constexpr std::string_view kDeclaration =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

    // The document's root element. Bytes are UTF-8 (a byte-order mark is
    // skipped). A malformed document, one without a root element, or one
    // with more than one top-level element gives nullopt with the error
    // logged and, when asked, put in `error`.
    std::optional<XmlElement> ParseXml(std::span<const uint8_t> bytes, std::string* error = nullptr) const;
    std::optional<XmlElement> ParseXml(std::string_view text, std::string* error = nullptr) const;

    // The declaration line, CR LF, and an element "root" holding `element`,
    // one element per line (CR LF), indented by two spaces; UTF-8 without a
    // byte-order mark. Elements and attributes whose names are not valid XML
    // names are left out with an error logged, so the output always parses.
    std::string WriteToXml(const XmlElement& element) const;
    // Writes those bytes to `file` through a temporary file and a rename, so
    // the old file stays whole when the write fails. False (logged) on failure.
    bool WriteToXml(const XmlElement& element, const std::filesystem::path& file) const;

    // An XML name: a letter, "_", ":" or a non-ASCII character first, then
    // also digits, "-" and ".".
    static bool IsValidName(std::string_view name);
};

}  // namespace VeltoEngine
