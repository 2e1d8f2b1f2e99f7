/*
 * Reads XML into a tree of XmlElement through pugixml and writes such trees back with its own
 * formatter. ParseXml loads the text, insists on a single top-level element and lets Convert copy
 * it recursively, so nothing in the result refers to pugixml's document. WriteToXml wraps the
 * given element in a fixed "root" element and WriteElement appends the tree to one string. Reading
 * that output back therefore yields "root", with the written element as its child.
 */
#include "host/net/MiniXmlParser.h"

#include <pugixml.hpp>

#include "engine/files/AtomicFile.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace {

constexpr std::string_view kEol = "\r\n";

// Copies a pugixml element into the model; false when nested too deep.
bool Convert(const pugi::xml_node& node, XmlElement& out, int depth) {
    // The top element has depth 0, so depth 256 still passes and 257 fails. This also bounds the
    // recursion, here and on the stack.
    if (depth > MiniXmlParser::kMaxDepth) return false;
    out.Tag = node.name();
    for (auto attr : node.attributes()) out.Attributes.emplace_back(attr.name(), attr.value());
    for (auto child : node.children()) {
        switch (child.type()) {
            case pugi::node_pcdata:
            // Pieces around child elements are joined and their position is lost: <a>x<b/>y</a>
            // gives the text "xy", which is written back before b.
            case pugi::node_cdata: out.Text += child.value(); break;
            case pugi::node_element:
                out.Children.emplace_back();
                // The reference to the new child stays valid during the call, since the recursion
                // adds only to that child's own list.
                if (!Convert(child, out.Children.back(), depth + 1)) return false;
                break;
            default: break;  // comments, processing instructions
        }
    }
    return true;
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the control
        // character test below; the unsigned value keeps them as they are.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // Attribute values are written between double quotes, so a quote needs escaping only
            // there. In the default case a tab becomes &#9; in an attribute but stays raw in text.
            case '"':
                if (attribute) out += "&quot;";
                else out += c;
                break;
            default:
                // A reader normalises raw CR, and raw line breaks and tabs in
                // attributes; character references keep them exact.
                if (u < 0x20 && (attribute || (c != '\n' && c != '\t'))) out += "&#" + std::to_string(u) + ";";
                else out += c;
        }
    }
}

void WriteElement(std::string& out, const XmlElement& e, int indent, bool pretty) {
    // An element with a bad name is dropped together with everything below it.
    if (!MiniXmlParser::IsValidName(e.Tag)) {
        DebugInfo::Log("MiniXmlParser: element name \"" + e.Tag + "\" is not a valid XML name; left out", LogLevel::Error);
        return;
    }
    if (pretty) out.append(static_cast<size_t>(indent) * 2, ' ');
    out += '<';
    out += e.Tag;
    for (size_t i = 0; i < e.Attributes.size(); ++i) {
        const auto& [name, value] = e.Attributes[i];
        bool duplicate = false;
        // Compares with all earlier entries, so the first of several equal names is the one
        // written; XML forbids repeating an attribute.
        for (size_t j = 0; j < i; ++j) duplicate = duplicate || e.Attributes[j].first == name;
        if (!MiniXmlParser::IsValidName(name) || duplicate) {
            DebugInfo::Log("MiniXmlParser: attribute \"" + name + "\" of <" + e.Tag +
                             "> is not a valid or is a repeated name; left out", LogLevel::Error);
            continue;
        }
        out += ' ';
        out += name;
        out += "=\"";
        AppendEscaped(out, value, true);
        out += '"';
    }
    if (e.Text.empty() && e.Children.empty()) {
        out += " />";
    } else {
        out += '>';
        AppendEscaped(out, e.Text, false);
        // Line breaks inside an element that has text would become part of
        // that text on reading, so such an element is written on one line.
        bool block = pretty && e.Text.empty();
        if (block) out += kEol;
        // Passing block instead of pretty keeps the whole subtree on one line once an ancestor has
        // text, as in <a>hi<b /></a>.
        for (const auto& c : e.Children) WriteElement(out, c, indent + 1, block);
        if (block) out.append(static_cast<size_t>(indent) * 2, ' ');
        out += "</";
        out += e.Tag;
        out += '>';
    }
    // This line break belongs to the parent's layout, so it depends on pretty, even when this
    // element's own content stayed on one line.
    if (pretty) out += kEol;
}

}  // namespace

// Names match by exact bytes. The pointer refers into Attributes and must not be kept across a
// change to that list.
const std::string* XmlElement::Attribute(std::string_view name) const {
    for (const auto& [n, v] : Attributes)
        if (n == name) return &v;
    return nullptr;
}

std::string XmlElement::AttributeOr(std::string_view name, std::string_view fallback) const {
    // An attribute that is present but empty gives the empty string, not the fallback.
    if (const auto* v = Attribute(name)) return *v;
    return std::string(fallback);
}

void XmlElement::SetAttribute(std::string name, std::string value) {
    for (auto& [n, v] : Attributes)
        if (n == name) {
            v = std::move(value);
            return;
        }
    Attributes.emplace_back(std::move(name), std::move(value));
}

// The returned reference is good only until the next child is added, as the vector may then move
// its elements.
XmlElement& XmlElement::AddChild(XmlElement child) {
    Children.push_back(std::move(child));
    return Children.back();
}

const XmlElement* XmlElement::Child(std::string_view tag) const {
    for (const auto& c : Children)
        if (c.Tag == tag) return &c;
    return nullptr;
}

MiniXmlParser& MiniXmlParser::Instance() {
    static MiniXmlParser instance;
    return instance;
}

// Views the same bytes as text without copying them.
std::optional<XmlElement> MiniXmlParser::ParseXml(std::span<const uint8_t> bytes, std::string* error) const {
    return ParseXml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<XmlElement> MiniXmlParser::ParseXml(std::string_view text, std::string* error) const {
    auto fail = [&](std::string why) -> std::optional<XmlElement> {
        // Logged before the move below, which leaves why without its text.
        DebugInfo::Log("MiniXmlParser: " + why, LogLevel::Error);
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The mark is cut off before parsing, so the offset in an error message counts from the byte
    // after it.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    pugi::xml_document doc;
    // Whitespace-only text is kept when it is an element's only content, so
    // a value of spaces reads back as written.
    auto result = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                  pugi::encoding_utf8);
    if (!result)
        return fail(std::string("XML parse error: ") + result.description() + " at offset " +
                    std::to_string(result.offset));
    pugi::xml_node root;
    for (auto node : doc.children()) {
        if (node.type() == pugi::node_element) {
            // pugixml itself accepts several top-level elements, so the rule of one root is
            // enforced here.
            if (root) return fail("XML parse error: more than one top-level element");
            root = node;
        }
    }
    if (!root) return fail("XML parse error: no root element");
    XmlElement out;
    if (!Convert(root, out, 0))
        return fail("XML parse error: elements nested deeper than " + std::to_string(kMaxDepth));
    return out;
}

std::string MiniXmlParser::WriteToXml(const XmlElement& element) const {
    std::string out(kDeclaration);
    out += kEol;
    out += "<root>";
    out += kEol;
    // Starts at indent 1, inside "root". If the element's own name is invalid nothing is added,
    // and the document is an empty "root".
    WriteElement(out, element, 1, true);
    out += "</root>";
    out += kEol;
    return out;
}

bool MiniXmlParser::WriteToXml(const XmlElement& element, const std::filesystem::path& file) const {
    std::string why;
    // The full text is built in memory before the file is touched.
    if (engine::WriteFileAtomic(file, WriteToXml(element), &why)) return true;
    DebugInfo::Log("MiniXmlParser: cannot write " + file.string() + ": " + why, LogLevel::Error);
    return false;
}

// Works on bytes: those from 0x80 up count as start characters, so multi-byte UTF-8 names pass
// without being decoded. "a2" is valid, "2a" is not.
bool MiniXmlParser::IsValidName(std::string_view name) {
    if (name.empty()) return false;
    auto startChar = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
    };
    if (!startChar(static_cast<unsigned char>(name.front()))) return false;
    for (char ch : name.substr(1)) {
        auto c = static_cast<unsigned char>(ch);
        if (!startChar(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    }
    return true;
}

}  // namespace VeltoEngine
