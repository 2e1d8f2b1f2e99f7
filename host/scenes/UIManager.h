#pragma once
// The UI layout table "2D/Gui/UILayout.xml": for each panel, the sprites of
// its images and the state sprites of its buttons, applied when the UI pool
// hands a panel out.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/base/StageAllSceneSingletonVisible.h"

class ImageNode {
public:
    std::string imgPath;
    std::string disabledSprite;
    std::string highlightedSprite;
    std::string pressedSprite;
};

class UIManager : public VeltoEngine::StageAllSceneSingletonVisible<UIManager> {
public:
    // Node path -> image entry, in document order.
    using PanelImages = std::vector<std::pair<std::string, ImageNode>>;

    static constexpr const char* LayoutFile = "2D/Gui/UILayout.xml";

    std::map<std::string, PanelImages> UILayoutImages;

    // Reads the layout file into the table. Panels of the file replace
    // those of the same name; a file that is missing or does not parse
    // leaves the table as it was.
    void Load();
    // The same from the bytes of a layout file; false when they do not parse.
    bool LoadFromBytes(const std::string& bytes);
    // The panel's entries (exact, case-sensitive name), or none.
    const PanelImages* GetUIConfig(const std::string& panelName) const;
};
