/*
 * Publishes the layout table and its image entries to Lua. Panels are stored as ordered vectors of
 * pairs, so both the property and GetUIConfig first turn them into maps keyed by node path.
 */
#include <map>
#include <optional>
#include <string>

#include "host/scenes/UIManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

namespace {

// A panel's entries as Lua sees them: node path -> ImageNode.
std::map<std::string, ImageNode> AsTable(const UIManager::PanelImages& images) {
    std::map<std::string, ImageNode> out;
    // The map sorts by path, so document order is lost here.
    for (const auto& [nodePath, node] : images) out.emplace(nodePath, node);
    return out;
}

}  // namespace

void RegisterUIManagerLua(lua_State* L) {
    lua::Class<ImageNode>(L, "ImageNode")
        .Constructor<>()
        .Field("imgPath", &ImageNode::imgPath)
        .Field("disabledSprite", &ImageNode::disabledSprite)
        .Field("highlightedSprite", &ImageNode::highlightedSprite)
        .Field("pressedSprite", &ImageNode::pressedSprite);

    auto cls = lua::glue::Manager<UIManager>(L, "UIManager");
    lua::glue::Lifecycle(cls)
        .Property("UILayoutImages",
                  [](const UIManager& self) {
                      // The whole nested table is copied on each read, and changes to the result
                      // do not reach the manager. For one panel GetUIConfig copies far less.
                      std::map<std::string, std::map<std::string, ImageNode>> out;
                      for (const auto& [panel, images] : self.UILayoutImages) out.emplace(panel, AsTable(images));
                      return out;
                  })
        .Method("Load", &UIManager::Load)
        .Method("GetUIConfig", [](const UIManager& self, const std::string& panelName) {
            const UIManager::PanelImages* images = self.GetUIConfig(panelName);
            // An unknown panel gives an empty optional, which keeps it apart from a panel with an
            // empty table.
            return images ? std::optional(AsTable(*images)) : std::nullopt;
        });
}
