#pragma once
// The common configuration file "Data/Config/CommonConfig.xml": the sound
// list (sound id -> asset path and kind) and the player-name element.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/base/StageAllSceneSingleton.h"
#include "host/net/MiniXmlParser.h"

class CommonConfig : public VeltoEngine::StageAllSceneSingleton<CommonConfig> {
public:
    struct SoundData {
        uint32_t id = 0;
        std::string path;
        int32_t type = 0;  // 0 effect, 1 music
    };

    inline static const std::string configPath = "Data/Config/CommonConfig.xml";
    std::map<uint32_t, SoundData> SoundList;
    std::optional<VeltoEngine::XmlElement> playerNameElem;

    // Reads the file anew. A sound entry with a missing or malformed id or
    // type, or an id seen before, is skipped with an error logged.
    void Load();
    // The path when the id exists with that kind, else "".
    std::string GetSoundPath(uint32_t id, int32_t type) const;
    void ClearNames();

    const std::vector<std::string>* FirstNames() const { return firstNames_.get(); }
    const std::vector<std::string>* SecondNames() const { return secondNames_.get(); }

private:
    std::unique_ptr<std::vector<std::string>> firstNames_;
    std::unique_ptr<std::vector<std::string>> secondNames_;
};
