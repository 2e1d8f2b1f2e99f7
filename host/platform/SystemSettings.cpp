/*
 * Keeps an ordered list of typed settings: an entry has a key, its text and a value whose type is
 * fixed when the key is first registered. Load builds the list from the defaults document and then
 * lays the user's file over it, in that order because the user's file can change known keys but
 * not add new ones. Set changes a value in memory and tells the scripts; Flush writes the whole
 * list to the user's file.
 */
#include "host/platform/SystemSettings.h"

#include "engine/files/Files.h"
#include "engine/files/Storage.h"
#include "host/core/ConstTable.h"
#include "host/net/MiniXmlParser.h"
#include "host/base/DebugInfo.h"
#include "host/resources/ResourceManager.h"
#include "host/script/ScriptFunction.h"

using VeltoEngine::ConstTable;
using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
using VeltoEngine::MiniXmlParser;
using VeltoEngine::StringParser;
using VeltoEngine::ValueType;
using VeltoEngine::XmlElement;

namespace {

const ScriptFunction kOnSettingLoad{"OnSettingLoad", "none", "the user's settings file was loaded"};
const ScriptFunction kOnSettingChange{"OnSettingChange", "key, value (as given to Set)", "a setting changed through Set"};

void Error(const std::string& text) { DebugInfo::Log("SystemSettings: " + text, LogLevel::Error); }

std::string UserFile() { return ResourceManager::WriteablePath() + ConstTable::LocalConfigName; }

}  // namespace

// Searches in registration order. The pointer refers into entries_ and must not be kept across a
// Load, which clears the list.
const SystemSettings::Entry* SystemSettings::Find(const std::string& key) const {
    for (const auto& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

SystemSettings::Entry* SystemSettings::Find(const std::string& key) {
    return const_cast<Entry*>(static_cast<const SystemSettings*>(this)->Find(key));
}

void SystemSettings::LogWrongType(const std::string& key, ValueType asked) const {
    const Entry* e = Find(key);
    Error("\"" + key + "\" holds a " + VeltoEngine::TypeName(VeltoEngine::TypeOf(e->value)) + ", not a " +
          VeltoEngine::TypeName(asked));
}

SystemSettings::Value SystemSettings::Get(const std::string& key, const Value& fallback) const {
    const Entry* e = Find(key);
    return e ? e->value : fallback;
}

std::string SystemSettings::GetText(const std::string& key) const {
    const Entry* e = Find(key);
    return e ? e->text : std::string();
}

std::vector<std::string> SystemSettings::Keys() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.key);
    return out;
}

// The first registration wins: a known key keeps its value and type, and an empty value
// (monostate) is ignored.
void SystemSettings::RegisterSetting(const std::string& key, const Value& value) {
    if (std::holds_alternative<std::monostate>(value) || Find(key)) return;
    entries_.push_back({key, StringParser::ToString(value), value});
}

void SystemSettings::LoadDefaults(std::string_view text) {
    auto root = MiniXmlParser::Instance().ParseXml(text);
    if (!root) return;  // logged by the parser
    for (const XmlElement& child : root->Children) {
        // A repeated tag is dropped without a log line; the first valid one counts.
        if (child.Tag.empty() || Find(child.Tag)) continue;
        const std::string typeName = child.AttributeOr("type");
        auto type = VeltoEngine::TypeFromName(typeName);
        if (!type) {
            Error("default \"" + child.Tag + "\" skipped: unknown type \"" + typeName + "\"");
            continue;
        }
        std::string why;
        Value v = StringParser::TryParseObject(child.Text, *type, &why);
        if (std::holds_alternative<std::monostate>(v)) {
            Error("default \"" + child.Tag + "\" skipped: \"" + child.Text + "\" is not " + why);
            continue;
        }
        RegisterSetting(child.Tag, v);
    }
}

// Reads the children of the root's first child, one level deeper than LoadDefaults. True means the
// document had that element, even when no value was taken over; a value that does not convert is
// logged and leaves its entry as it was.
bool SystemSettings::LoadUserFile(std::string_view text) {
    auto root = MiniXmlParser::Instance().ParseXml(text);
    if (!root || root->Children.empty()) return false;
    for (const XmlElement& child : root->Children.front().Children) {
        Entry* e = child.Tag.empty() ? nullptr : Find(child.Tag);
        if (!e) continue;  // only registered keys
        std::string why;
        // The registered type decides, not the type attribute that UserDocument writes, so a
        // setting keeps its type whatever the file says.
        Value v = StringParser::TryParseObject(child.Text, VeltoEngine::TypeOf(e->value), &why);
        if (std::holds_alternative<std::monostate>(v)) {
            Error("user value \"" + child.Tag + "\" skipped: \"" + child.Text + "\" is not " + why);
            continue;
        }
        e->text = child.Text;
        e->value = v;
    }
    return true;
}

void SystemSettings::Load() {
    // Without this the old values would stay, as LoadDefaults skips keys already present. Settings
    // added at run time go too.
    entries_.clear();
    if (auto bytes = ResourceManager::GetFileData(ConstTable::LocalSystemSettingsName))
        LoadDefaults(std::string_view(*bytes));
    if (!engine::FileExists(UserFile())) return;  // first run: the scripts are not told
    std::string text;
    std::string error;
    if (!engine::ReadAllText(UserFile(), text, &error)) {
        Error("cannot read " + UserFile() + ": " + error);
        return;
    }
    if (!LoadUserFile(text)) return;
    kOnSettingLoad();
}

// Same order as Load, but from given texts and without telling the scripts; a null user leaves the
// defaults.
void SystemSettings::LoadFromText(std::string_view defaults, const std::string_view* user) {
    entries_.clear();
    LoadDefaults(defaults);
    if (user) LoadUserFile(*user);
}

bool SystemSettings::Store(const std::string& key, const Value& value) {
    if (std::holds_alternative<std::monostate>(value)) return false;
    if (Entry* e = Find(key)) {
        // An existing setting keeps its type: the new value is converted to it or refused. For an
        // unknown key, the value itself sets the type.
        Value converted = StringParser::ConvertTo(value, VeltoEngine::TypeOf(e->value));
        if (std::holds_alternative<std::monostate>(converted)) {
            Error("\"" + key + "\" keeps its value: " + StringParser::ToString(value) + " is not a " +
                  VeltoEngine::TypeName(VeltoEngine::TypeOf(e->value)));
            return false;
        }
        e->text = StringParser::ToString(converted);
        e->value = converted;
    } else {
        RegisterSetting(key, value);
    }
    return true;
}

void SystemSettings::Set(const std::string& key, const Value& value) {
    // Scripts get the value as given, not the converted one, and are told even when it equals the
    // old value.
    if (Store(key, value)) kOnSettingChange(key, value);
}

XmlElement SystemSettings::UserDocument() const {
    XmlElement config("SystemConfig");
    for (const auto& e : entries_) {
        XmlElement item(e.key, e.text);
        item.SetAttribute("type", VeltoEngine::TypeName(VeltoEngine::TypeOf(e.value)));
        config.AddChild(std::move(item));
    }
    return config;
}

std::string SystemSettings::UserFileText() const { return MiniXmlParser::Instance().WriteToXml(UserDocument()); }

// False when storage is not configured, otherwise the writer's result. Set does not call this, so
// a change stays in memory until Flush runs.
bool SystemSettings::Flush() {
    if (!engine::Storage::IsConfigured()) return false;
    return MiniXmlParser::Instance().WriteToXml(UserDocument(), UserFile());
}
