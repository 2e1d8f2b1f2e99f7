/*
 * Checks which relative paths and bare file names are accepted for use below a folder.
 */
#include "engine/files/SafePath.h"

#include <gtest/gtest.h>

TEST(SafePath, AcceptsPlainRelativePathsOnly) {
    struct Case { std::string_view path; bool ok; };
    // Dots are refused only as a whole segment, so "..data" passes. The explicit length 3 keeps
    // the zero byte, where a plain literal would end at "a".
    const Case cases[] = {
        {"data.xab", true},       {"ui/login.xab", true},  {"a/b/c.txt", true},
        {"", false},              {"/etc/passwd", false},  {"../x", false},
        {"a/../../x", false},     {"a/./b", false},        {"a//b", false},
        {"a/", false},            {"C:/x", false},         {"c:x", false},
        {"a\\b", false},          {std::string_view("a\0b", 3), false},
        {"..data", true},         {"a/..b/c", true},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::IsSafeRelativePath(c.path), c.ok) << c.path;
    EXPECT_TRUE(engine::IsSafeFileName("pic_1.png"));
    EXPECT_FALSE(engine::IsSafeFileName("dir/pic.png"));
}
