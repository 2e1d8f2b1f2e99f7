// The demo's panels drawn headless: every button label and every coin, die
// or hand face is drawn at the middle of its box, not at its top left. The
// pixels a label draws are found by drawing the panel with and without its
// labels; the middle of what differs must be the middle of the label's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/ScreenSnapshot.h"
#include "engine/ui/UiFixture.h"
#include "host/ui/UiControlTypes.h"

namespace {

constexpr int kScreenW = 1136, kScreenH = 640;

struct DemoPanelLabelsTest : ::testing::Test, velto_test::UiFixture {
    DemoPanelLabelsTest() : UiFixture(kScreenW, kScreenH) { RegisterUiControlTypes(); }
    velto_test::ScreenSnapshot screen{kScreenW, kScreenH};
    // The screen's pixels (RGBA packed), rows from the bottom.
    std::vector<uint32_t> Screen() {
        std::vector<uint32_t> out(size_t(kScreenW) * kScreenH);
        screen.Render(world);
        for (int y = 0; y < kScreenH; ++y)
            for (int x = 0; x < kScreenW; ++x) {
                const velto_test::Pixel p = screen.At(x, y);
                out[size_t(y) * kScreenW + size_t(x)] = uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16 |
                                                          uint32_t(p.a) << 24;
            }
        return out;
    }
};

// A label: a text on a button, or the text of a face (an image named "Face").
bool IsLabel(engine::Text& t) {
    engine::GameObject* parent = t.gameObject()->parent();
    if (!parent || t.text().empty() || !t.gameObject()->activeInHierarchy()) return false;
    return parent->GetComponent<engine::Button>() != nullptr || parent->name() == "Face";
}

TEST_F(DemoPanelLabelsTest, ButtonLabelsAndFacesAreDrawnInTheMiddleOfTheirBoxes) {
    int checked = 0;
    for (const auto& file : std::filesystem::directory_iterator(VELTO_SOURCE_DIR "/demo/content/2D/Gui")) {
        if (file.path().extension() != ".prefab") continue;
        SCOPED_TRACE(file.path().filename().string());
        std::ifstream in(file.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string compiled, why;
        ASSERT_TRUE(engine::CompileTemplate(text.str(), compiled, &why)) << why;
        engine::TemplateNode root;
        ASSERT_TRUE(engine::LoadCompiledTemplate(compiled, root, &why)) << why;
        engine::GameObject* panel = engine::InstantiateTemplate(world, root);
        ASSERT_NE(panel, nullptr);
        std::vector<engine::Text*> texts, labels;
        panel->GetComponentsInChildren<engine::Text>(texts, false);
        for (auto* t : texts)
            if (IsLabel(*t)) labels.push_back(t);
        if (labels.empty()) {
            world.DestroyImmediate(panel);
            continue;
        }
        Step(0.02);
        const std::vector<uint32_t> with = Screen();
        for (auto* t : labels) t->SetEnabled(false);
        Step(0.02);
        const std::vector<uint32_t> without = Screen();
        for (auto* t : labels) {
            const std::string name = t->gameObject()->parent()->name() + "/" + t->gameObject()->name();
            auto* rt = dynamic_cast<engine::RectTransform*>(t->transform());
            ASSERT_NE(rt, nullptr) << name;
            const auto corners = rt->GetWorldCorners();
            const int x0 = std::max(0, int(corners[0].x)), y0 = std::max(0, int(corners[0].y));
            const int x1 = std::min(kScreenW, int(corners[2].x)), y1 = std::min(kScreenH, int(corners[2].y));
            int minX = kScreenW, maxX = -1, minY = kScreenH, maxY = -1;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    if (with[size_t(y) * kScreenW + x] != without[size_t(y) * kScreenW + x]) {
                        minX = std::min(minX, x), maxX = std::max(maxX, x);
                        minY = std::min(minY, y), maxY = std::max(maxY, y);
                    }
            ASSERT_GE(maxX, 0) << name << " draws nothing inside its box";
            const float boxX = (corners[0].x + corners[2].x) / 2, boxY = (corners[0].y + corners[2].y) / 2;
            // Glyphs sit on a baseline, so the ink's middle may stray a little
            // from the line's middle; a top-left label is off by tens of pixels.
            EXPECT_NEAR((minX + maxX + 1) / 2.0f, boxX, 3.0f) << name << " \"" << t->text() << "\"";
            EXPECT_NEAR((minY + maxY + 1) / 2.0f, boxY, 6.0f) << name << " \"" << t->text() << "\"";
            ++checked;
        }
        world.DestroyImmediate(panel);
    }
    EXPECT_GT(checked, 0) << "no button label or face found in the demo's panels";
}

}  // namespace
