/*
 * Reads an XML configuration into a kept PlayerName element and a table of sounds keyed by id.
 * Load empties the old state before it fills the new, and GetSoundPath answers from the table
 * alone, so it finds only what the latest Load accepted. Faulty sound entries are logged and
 * skipped one by one.
 */
#include "host/platform/CommonConfig.h"

#include "host/net/StringParser.h"
#include "host/base/DebugInfo.h"
#include "host/resources/ResourceManager.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
using VeltoEngine::StringParser;

void CommonConfig::ClearNames() {
    firstNames_.reset();
    secondNames_.reset();
}

void CommonConfig::Load() {
    ClearNames();
    // A second load reads the same ids again; start from an empty list.
    SoundList.clear();
    playerNameElem.reset();
    // All is already empty here, so a failed read or parse leaves no sounds rather than the
    // earlier ones.
    auto bytes = ResourceManager::GetFileData(configPath);
    if (!bytes) return;
    auto root = VeltoEngine::MiniXmlParser::Instance().ParseXml(std::string_view(*bytes));
    if (!root) return;  // logged by the parser
    for (const auto& child : root->Children) {
        if (child.Tag == "PlayerName") {
            // With several PlayerName elements the last one stays, unlike sounds, where the first
            // does.
            playerNameElem = child;
        } else if (child.Tag == "SoundList") {
            for (const auto& sound : child.Children) {
                // An id of "-1" is out of range and drops the entry, while a type may be negative.
                auto id = StringParser::TryParseUInt(sound.AttributeOr("id"));
                auto type = StringParser::TryParseInt(sound.AttributeOr("type"));
                if (!id || !type) {
                    DebugInfo::Log("CommonConfig: sound entry skipped: bad id \"" + sound.AttributeOr("id") +
                                       "\" or type \"" + sound.AttributeOr("type") + "\"",
                                   LogLevel::Error);
                    continue;
                }
                if (SoundList.count(*id)) {
                    DebugInfo::Log("CommonConfig: sound id " + std::to_string(*id) + " given twice; the first stays",
                                   LogLevel::Error);
                    continue;
                }
                SoundList[*id] = SoundData{*id, sound.AttributeOr("path"), *type};
            }
        }
    }
}

std::string CommonConfig::GetSoundPath(uint32_t id, int32_t type) const {
    auto it = SoundList.find(id);
    // Both must match: for a sound with id 7 and type 2, asking for 7 and 1 gives "", just as an
    // unknown id does.
    return it != SoundList.end() && it->second.type == type ? it->second.path : std::string();
}
