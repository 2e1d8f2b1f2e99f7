#pragma once
// The store of user settings: defaults from the packaged
// "Data/Config/SystemSettings.xml", the user's values in "Config.xml" in the
// data folder, typed values, and change reports to the scripts
// ("OnSettingLoad", "OnSettingChange").
#include <string>
#include <string_view>
#include <vector>

#include "host/base/Singleton.h"
#include "host/net/MiniXmlParser.h"
#include "host/net/StringParser.h"

class SystemSettings : public VeltoEngine::Singleton<SystemSettings> {
public:
    using Value = VeltoEngine::Value;

    // Reloads defaults and user values. An entry whose type is unknown, whose
    // text does not read as its type, or whose key is not a valid name is
    // skipped with an error logged; the rest load.
    void Load();

    bool IsRegistered(const std::string& key) const { return Find(key) != nullptr; }
    // The typed value when registered, else `fallback` (Get(key): "").
    Value Get(const std::string& key, const Value& fallback) const;
    Value Get(const std::string& key) const { return Get(key, Value(std::string())); }
    // As T when registered and of that type; else `fallback` (a value of
    // another type logs an error).
    template <class T>
    T Get(const std::string& key, T fallback = T{}) const {
        const Entry* e = Find(key);
        if (!e) return fallback;
        if (const T* v = std::get_if<T>(&e->value)) return *v;
        LogWrongType(key, VeltoEngine::ValueTypeOf<T>::value);
        return fallback;
    }
    // The stored text form, "" when not registered.
    std::string GetText(const std::string& key) const;

    // Sets (converted to the registered type) or registers the value, then
    // tells the scripts. A none value, or one that does not convert, is
    // ignored (the latter with an error logged). Nothing is written: call Flush.
    void Set(const std::string& key, const Value& value);
    // As Set, but the scripts are not told: for the host's own writes while
    // the scripts are being torn down (at quit). True when stored.
    bool Store(const std::string& key, const Value& value);
    // Registers the key unless the value is none or the key is registered.
    void RegisterSetting(const std::string& key, const Value& value);
    // Writes the user settings file whole (temporary file and rename).
    bool Flush();

    // Keys in registration order.
    std::vector<std::string> Keys() const;

    // Load without files or script calls: the defaults and the user file
    // from their bytes (no user file when `user` is none). The settings
    // fuzz target reads through here.
    void LoadFromText(std::string_view defaults, const std::string_view* user);
    // The user settings file as Flush writes it.
    std::string UserFileText() const;

private:
    struct Entry {
        std::string key;
        std::string text;  // config
        Value value;       // configRaw
    };
    const Entry* Find(const std::string& key) const;
    Entry* Find(const std::string& key);
    void LogWrongType(const std::string& key, VeltoEngine::ValueType asked) const;
    void LoadDefaults(std::string_view text);
    bool LoadUserFile(std::string_view text);
    VeltoEngine::XmlElement UserDocument() const;

    std::vector<Entry> entries_;
};
