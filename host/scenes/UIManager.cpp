/*
 * Fills the panel layout table from XML and looks panels up in it. Load fetches the bytes and
 * passes them to LoadFromBytes, which parses them, collects the panels in a local map and merges
 * that map into UILayoutImages at the end. Repeated names and paths are logged and skipped without
 * failing the load.
 */
#include "host/scenes/UIManager.h"

#include "host/net/MiniXmlParser.h"
#include "host/base/DebugInfo.h"
#include "host/resources/ResourceManager.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

void UIManager::Load() {
    auto bytes = ResourceManager::GetFileData(LayoutFile);
    if (!bytes) return;
    LoadFromBytes(*bytes);
}

bool UIManager::LoadFromBytes(const std::string& bytes) {
    std::string error;
    auto root = VeltoEngine::MiniXmlParser::Instance().ParseXml(std::string_view(bytes), &error);
    if (!root) {
        DebugInfo::Log(std::string(LayoutFile) + " does not parse, the layout table is kept: " + error, LogLevel::Error);
        return false;
    }
    // Build the file's panels first, so a bad file changes nothing.
    std::map<std::string, PanelImages> panels;
    for (const auto& panel : root->Children) {
        const std::string name = panel.AttributeOr("name");
        // Tested before the repeat check, so an empty panel does not claim its name and a later
        // one with entries still counts.
        if (panel.Children.empty()) continue;
        if (panels.count(name)) {
            DebugInfo::Log("SamePanel in UI " + name, LogLevel::Error);
            continue;  // the first of a repeated panel wins
        }
        PanelImages images;
        for (const auto& entry : panel.Children) {
            const std::string nodePath = entry.AttributeOr("nodePath");
            bool repeated = false;
            // A linear search, because the entries sit in a vector to keep document order. The
            // first entry of a path wins.
            for (auto& [path, node] : images) repeated = repeated || path == nodePath;
            if (repeated) {
                DebugInfo::Log("SameKey in UI " + name + " " + nodePath, LogLevel::Error);
                continue;
            }
            ImageNode node;
            node.imgPath = entry.AttributeOr("imgPath");
            node.disabledSprite = entry.AttributeOr("disabledSprite");
            node.highlightedSprite = entry.AttributeOr("highlightedSprite");
            node.pressedSprite = entry.AttributeOr("pressedSprite");
            images.emplace_back(nodePath, std::move(node));
        }
        panels.emplace(name, std::move(images));
    }
    // A panel is replaced whole, not merged entry by entry; panels absent from the file keep their
    // old entries.
    for (auto& [name, images] : panels) UILayoutImages[name] = std::move(images);
    return true;
}

const UIManager::PanelImages* UIManager::GetUIConfig(const std::string& panelName) const {
    auto it = UILayoutImages.find(panelName);
    return it == UILayoutImages.end() ? nullptr : &it->second;
}
