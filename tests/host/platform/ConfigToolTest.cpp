/*
 * Reads typed values from XML attributes and compares them against bounds. One form returns the
 * value or a zero default; the other writes to an argument and returns a bool, which separates
 * absent text from text that does not parse.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "host/platform/ConfigTool.h"

using VeltoEngine::ConfigTool;
using VeltoEngine::XmlElement;

TEST(ConfigToolTest, ReadsTypedAttributesAndFallsBack) {
    engine::ScopedLogCapture log;
    XmlElement e("Node");
    e.SetAttribute("n", "5");
    e.SetAttribute("empty", "");
    e.SetAttribute("bad", "five");
    e.SetAttribute("v", "1,2,3");

    EXPECT_EQ(ConfigTool::GetAttribute<int32_t>(&e, "n"), 5);
    EXPECT_EQ(ConfigTool::GetAttribute<int32_t>(nullptr, "n"), 0);
    EXPECT_EQ(ConfigTool::GetAttribute<int32_t>(&e, ""), 0);
    EXPECT_EQ(ConfigTool::GetAttribute<int32_t>(&e, "missing"), 0);

    int32_t v = 9;
    // An empty attribute is not a failure: the call succeeds and v keeps its 9, so callers can
    // preset a default. Unparsable text returns false and resets v to 0.
    EXPECT_TRUE(ConfigTool::GetAttribute(&e, "empty", v));
    EXPECT_EQ(v, 9);  // missing or empty: unchanged
    EXPECT_FALSE(ConfigTool::GetAttribute(nullptr, "n", v));
    EXPECT_FALSE(ConfigTool::GetAttribute(&e, "bad", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Attribute Failed NodeName:bad Message:"));

    EXPECT_EQ(ConfigTool::GetAttributeVector3(&e, "v"), glm::vec3(1, 2, 3));
    EXPECT_EQ(ConfigTool::GetAttributeVector3(&e, "missing"), glm::vec3(0));
}

TEST(ConfigToolTest, ComparisonsAtTheirBounds) {
    XmlElement e("Node");
    e.SetAttribute("n", "5");
    int32_t v = 0;
    // The lower bound is strict, so 5 is not greater than 5, while Less accepts equality.
    EXPECT_TRUE(ConfigTool::GetAttributeGreater(&e, "n", v, 4));
    EXPECT_FALSE(ConfigTool::GetAttributeGreater(&e, "n", v, 5));
    EXPECT_TRUE(ConfigTool::GetAttributeLess(&e, "n", v, 5));  // equal counts
    EXPECT_FALSE(ConfigTool::GetAttributeLess(&e, "n", v, 4));
    // Both ends are excluded: 5 lies within 4 to 6, but not within 5 to 6 or 4 to 5.
    EXPECT_TRUE(ConfigTool::GetAttributeRange(&e, "n", v, 4, 6));
    EXPECT_FALSE(ConfigTool::GetAttributeRange(&e, "n", v, 5, 6));
    EXPECT_FALSE(ConfigTool::GetAttributeRange(&e, "n", v, 4, 5));
}
