#include "host/core/ConstTable.h"

#include <pugixml.hpp>

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "host/platform/AndroidAPI.h"
#include "host/resources/ResourceManager.h"

namespace VeltoEngine {
namespace {

// Text forms of the constant-table file: numbers with "." whatever the
// locale, vectors as "x,y,z", booleans as True/False in any case.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

template <class N>
std::optional<N> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    N value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::vector<float>> ParseFloats(std::string_view text) {
    std::vector<float> out;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        auto v = ParseNumber<float>(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (!v) return std::nullopt;
        out.push_back(*v);
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

bool Convert(std::string_view text, std::string& out) {
    out = std::string(text);
    return true;
}

bool Convert(std::string_view text, bool& out) {
    std::string t(Trim(text));
    for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true") return out = true, true;
    if (t == "false") return out = false, true;
    return false;
}

bool Convert(std::string_view text, uint32_t& out) {
    auto v = ParseNumber<uint32_t>(text);
    if (!v) return false;
    out = *v;
    return true;
}

bool Convert(std::string_view text, int32_t& out) {
    auto v = ParseNumber<int32_t>(text);
    if (!v) return false;
    out = *v;
    return true;
}

bool Convert(std::string_view text, float& out) {
    auto v = ParseNumber<float>(text);
    if (!v) return false;
    out = *v;
    return true;
}

// Exactly three parts, else the zero vector (numbers must still be numbers).
bool Convert(std::string_view text, glm::vec3& out) {
    auto parts = ParseFloats(text);
    if (!parts) return false;
    out = parts->size() == 3 ? glm::vec3((*parts)[0], (*parts)[1], (*parts)[2]) : glm::vec3(0.0f);
    return true;
}

// Four parts are x,y,z,w; otherwise Euler angles in degrees as a 3-vector.
bool Convert(std::string_view text, glm::quat& out) {
    auto parts = ParseFloats(text);
    if (!parts) return false;
    if (parts->size() == 4) {
        out = glm::quat((*parts)[3], (*parts)[0], (*parts)[1], (*parts)[2]);
        return true;
    }
    glm::vec3 euler = parts->size() == 3 ? glm::vec3((*parts)[0], (*parts)[1], (*parts)[2]) : glm::vec3(0.0f);
    out = glm::quat(glm::radians(euler));
    return true;
}

struct Field {
    const char* name;
    bool (*assign)(std::string_view text);
    void (*reset)();
    bool secret;  // never echo its value
};

#define VELTO_CONST_FIELD(type, fname, init)                                               \
    Field{#fname,                                                                        \
          [](std::string_view text) {                                                     \
              type v{};                                                                   \
              if (!Convert(text, v)) return false;                                        \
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
    for (const auto& f : Fields())
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace

std::string ConstTable::GetPlatformName(int id) {
    engine::LogError("Can not find platform: " + std::to_string(id));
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
        engine::LogError(std::string("ConstTable: ") + ConstTableFile + " is not valid XML (" +
                         parsed.description() + " at byte " + std::to_string(parsed.offset) + ")");
        return false;
    }
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const Field* field = FindField(child.name());
        if (!field) continue;
        const std::string text = child.text().get();
        if (!field->assign(text)) {
            engine::LogError(std::string("ConstTable: ") + field->name + " skipped, cannot read " +
                             (field->secret ? std::string("its value") : "\"" + text + "\""));
        }
    }
    return true;
}

void ConstTable::ResetToDefaults() {
    for (const auto& f : Fields()) f.reset();
}

std::string LuaConst::baseResourcesPath() { return ResourceManager::PackagePath() + "/StandAloneResources/Scripts"; }
std::string LuaConst::luaDir() { return baseResourcesPath() + "/Lua"; }
std::string LuaConst::luaResDir() { return ResourceManager::DataFolder() + "/" + osDir + "/Lua"; }

std::string AppConst::luaDir() { return ResourceManager::PackagePath() + "/StandAloneResources/Scripts"; }
std::string AppConst::luaDir2() { return ResourceManager::DataFolder() + "/StandAloneResources/Scripts"; }
std::string AppConst::FrameworkRoot() { return ResourceManager::PackagePath() + "/" + AppName; }

}  // namespace VeltoEngine
