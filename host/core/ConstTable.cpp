/*
 * Applies the constant-table XML to the static fields of ConstTable and builds the folder paths of
 * the host and its scripts. The field list in the header expands here into a table holding a parse
 * function and a reset function for each field. Loading looks up each child element of the root in
 * that table by name and writes the field in place, while resetting walks the same table. Code
 * that copied a value before a load keeps the old one.
 */
#include "host/core/ConstTable.h"

#include <pugixml.hpp>

#include <string_view>
#include <vector>

#include "host/net/StringParser.h"
#include "host/platform/AndroidAPI.h"
#include "host/resources/ResourceManager.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace {

// Text forms are the string parser's; `why` says what the text is not.
template <class T>
bool Convert(std::string_view text, T& out, std::string& why) {
    Value v = StringParser::TryParseObject(text, ValueTypeOf<T>::value, &why);
    // The parsed value is a variant; get_if gives null when it holds another type than T, and out
    // then stays untouched.
    auto* p = std::get_if<T>(&v);
    if (!p) return false;
    out = *p;
    return true;
}

struct Field {
    const char* name;
    bool (*assign)(std::string_view text, std::string& why);
    void (*reset)();
    bool secret;  // never echo its value
};

// Both lambdas capture nothing, so they convert to the plain function pointers of Field. Parsing
// goes into a local first, so text that does not convert leaves the field at its previous value.
#define VELTO_CONST_FIELD(type, fname, init)                                               \
    Field{#fname,                                                                        \
          [](std::string_view text, std::string& why) {                                   \
              type v{};                                                                   \
              if (!Convert(text, v, why)) return false;                                   \
              ConstTable::fname = v;                                                      \
              return true;                                                                \
          },                                                                              \
          [] { ConstTable::fname = init; }, std::string_view(#fname) == "pwd"},

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {VELTO_CONST_TABLE_FIELDS(VELTO_CONST_FIELD)};
    return fields;
}
#undef VELTO_CONST_FIELD

const Field* FindField(std::string_view name) {
    // Names must match exactly, case included. The pointer stays valid because the table is a
    // const static that is never resized.
    for (const auto& f : Fields())
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace

std::string ConstTable::GetPlatformName(int id) {
    DebugInfo::Log("Can not find platform: " + std::to_string(id), LogLevel::Error);
    return "common";
}

std::string ConstTable::CurrentPlatform() { return AndroidAPI::GetPlatform(); }

std::string ConstTable::VersionFilePath() { return "platforms/" + CurrentPlatform() + "/"; }

std::string ConstTable::BasePathURL() { return ResourceManager::BasePathURL(); }
std::string ConstTable::WriteablePath() { return ResourceManager::WriteablePath(); }

void ConstTable::LoadConstTable() {
    auto bytes = ResourceManager::GetFileData(ConstTableFile);
    if (!bytes) return;  // no file: the compiled-in values stay
    LoadConstTableFromBytes(*bytes);
}

bool ConstTable::LoadConstTableFromBytes(const std::string& bytes) {
    pugi::xml_document doc;
    auto parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        DebugInfo::Log(std::string("ConstTable: ") + ConstTableFile + " is not valid XML (" +
                         parsed.description() + " at byte " + std::to_string(parsed.offset) + ")", LogLevel::Error);
        return false;
    }
    pugi::xml_node root = doc.document_element();
    // Only direct children of the root are read, in file order, so when an element is repeated the
    // last value that converts wins.
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const Field* field = FindField(child.name());
        if (!field) continue;
        if (std::string_view(field->name) == "TrustKey") {
            // Downloaded content may not choose the key that vouches for it.
            DebugInfo::Log("ConstTable: TrustKey cannot be set from content; the built-in key stays", LogLevel::Warining);
            continue;
        }
        const std::string text = child.text().get();
        std::string why;
        if (!field->assign(text, why)) {
            // For a secret field the reason is left out along with the text, since a reason could
            // quote it.
            DebugInfo::Log(std::string("ConstTable: ") + field->name + " skipped, cannot read " +
                             (field->secret ? std::string("its value") : "\"" + text + "\": " + why), LogLevel::Error);
        }
    }
    return true;
}

void ConstTable::ResetToDefaults() {
    // Goes through the table and not the XML path, so TrustKey is reset as well.
    for (const auto& f : Fields()) f.reset();
}

std::string LuaConst::baseResourcesPath() { return ResourceManager::PackagePath() + "/StandAloneResources/Scripts"; }
std::string LuaConst::luaDir() { return baseResourcesPath() + "/Lua"; }
// With osDir "Android" this ends in "/Android/Lua".
std::string LuaConst::luaResDir() { return ResourceManager::DataFolder() + "/" + osDir + "/Lua"; }

// Stops at the Scripts folder, whereas LuaConst::luaDir goes one level deeper, to Scripts/Lua.
std::string AppConst::luaDir() { return ResourceManager::PackagePath() + "/StandAloneResources/Scripts"; }
std::string AppConst::luaDir2() { return ResourceManager::DataFolder() + "/StandAloneResources/Scripts"; }
std::string AppConst::FrameworkRoot() { return ResourceManager::PackagePath() + "/" + AppName; }

}  // namespace VeltoEngine
