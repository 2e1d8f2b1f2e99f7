/*
 * Checks the path of a mesh from OBJ text to a loaded asset. ParseObjMesh reads the text directly,
 * CompileObjMesh turns it into a CBOR form, and LoadCompiledMesh reads that back and checks it
 * again, since stored bytes may be damaged. A mesh has one texture coordinate per vertex or none,
 * which explains the vertex counts expected here.
 */
#include "engine/bundle/MeshAsset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using engine::Mesh;

TEST(MeshAssetTest, ObjTextGivesTheMeshItDescribes) {
    // The text mixes in forms that must be read without harm: comments, a material library, a CRLF
    // line end, a fourth vertex number, a third texture number, normals and smoothing.
    const char* quad =
        "# a unit quad facing +z, its corners with texture coordinates\n"
        "mtllib quad.mtl\no Quad\n"
        "v -0.5 -0.5 0\nv 0.5 -0.5 0\r\nv 0.5 0.5 0 1\nv -0.5 0.5 0\n"
        "vt 0 0\nvt 1 0\nvt 1 1 0\nvt 0 1\nvn 0 0 -1\ns off\n"
        "f 1/1/1 2/2/1 3/3/1 4/4/1   # one face of four corners\n";
    Mesh m;
    std::string why;
    ASSERT_TRUE(engine::ParseObjMesh(quad, m, &why)) << why;
    EXPECT_EQ(m.vertices.size(), 4u);
    // OBJ counts corners from 1, the mesh from 0. Four corners become two triangles that both
    // start at the first corner.
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));  // the fan
    ASSERT_EQ(m.uv.size(), 4u);
    EXPECT_EQ(m.uv[2], glm::vec2(1, 1));
    EXPECT_EQ(m.vertices[2], glm::vec3(0.5f, 0.5f, 0));

    // Negative indices count back; a vertex with two texture coordinates
    // is kept twice; no texture coordinates at all gives none.
    ASSERT_TRUE(engine::ParseObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nf 1 3 2\n", m, &why)) << why;
    // With three vertices, -3 names the first and -1 the last. The second face reuses them, so two
    // faces give six indices but still three vertices, and nothing remains of the quad parsed into
    // m before.
    EXPECT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.triangles.size(), 6u);
    EXPECT_TRUE(m.uv.empty());
    ASSERT_TRUE(engine::ParseObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nf 1/1 2/1 3/1\nf 1/2 3/2 2/2\n", m, &why));
    // Each of the three positions is used with both texture coordinates, and a vertex can carry
    // only one, so 3 * 2 = 6 vertices result.
    EXPECT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.uv.size(), 6u);
}

TEST(MeshAssetTest, BadObjTextFailsWithTheLine) {
    struct Case {
        const char* text;
        const char* expect;
    };
    // Corner 0 is invalid because counting starts at 1, and -4 reaches before the first of three
    // vertices. 1e99 is a valid number but beyond what a float can hold. Line numbers in the
    // messages also start at 1.
    const Case cases[] = {
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "line 3: corner \"3\" names no vertex"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "line 4: corner \"0\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -4\n", "line 4: corner \"-4\""},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/2 2 3\n", "names no texture coordinate"},
        {"v 0 nan 0\n", "line 1: a vertex is"},
        {"v 0 1e99 0\n", "line 1: a vertex is"},
        {"v 0 0\n", "line 1: a vertex is"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face has three corners"},
        {"v 0 0 0\nl 1 1\n", "line 2: \"l\" lines are not read"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\n", "at least one face"},
        {"", "at least one face"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1x 2 3\n", "corner \"1x\""},
    };
    for (const auto& c : cases) {
        Mesh m;
        std::string why;
        EXPECT_FALSE(engine::ParseObjMesh(c.text, m, &why)) << c.text;
        // Only a part of the message has to match, so wording around it may change.
        EXPECT_NE(why.find(c.expect), std::string::npos) << c.text << " gave: " << why;
    }
}

TEST(MeshAssetTest, TheCompiledFormLoadsBackAndCorruptFormsAreRefused) {
    std::string compiled, why;
    ASSERT_TRUE(engine::CompileObjMesh("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n", compiled, &why)) << why;
    Mesh m;
    ASSERT_TRUE(engine::LoadCompiledMesh(compiled, m, &why)) << why;
    EXPECT_EQ(m.vertices.size(), 3u);
    // All three corners share one texture coordinate, yet it is stored once per vertex.
    EXPECT_EQ(m.uv.size(), 3u);
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 1, 2}));
    engine::MeshAsset asset("models/tri.obj", m);
    ASSERT_TRUE(asset.mesh());
    // The mesh takes its name from the asset, as the parsed text gave it none.
    EXPECT_EQ(asset.mesh()->name, "models/tri.obj");
    EXPECT_TRUE(engine::MeshAsset::Accepts(engine::AssetKind::Mesh));
    EXPECT_FALSE(engine::MeshAsset::Accepts(engine::AssetKind::Texture));

    using Json = nlohmann::json;
    // Builds the compiled form by hand, which allows contents that CompileObjMesh would not write.
    auto cbor = [](const Json& j) {
        const auto b = Json::to_cbor(j);
        return std::string(b.begin(), b.end());
    };
    const Json tri{{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, 1, 2}}};
    // The well-formed version is loaded first. It shows that vertices and triangles are enough, so
    // each failure below comes from the one thing changed.
    ASSERT_TRUE(engine::LoadCompiledMesh(cbor(tri), m, &why)) << why;
    // In order: an index past the three vertices, a negative index, eight numbers where vertices
    // need threes, two indices, no triangles, one uv pair for three vertices, text among numbers,
    // no vertices, and a root that is no object.
    for (const Json& bad : {Json{{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, 1, 3}}},
                            Json{{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, 1, -1}}},
                            Json{{"vertices", {0, 0, 0, 1, 0, 0, 0, 1}}, {"triangles", {0, 1, 2}}},
                            Json{{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, 1}}},
                            Json{{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", Json::array()}},
                            Json{{"vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, 1, 2}}, {"uv", {0, 0}}},
                            Json{{"vertices", {0, "x", 0, 1, 0, 0, 0, 1, 0}}, {"triangles", {0, 1, 2}}},
                            Json{{"triangles", {0, 1, 2}}}, Json::array()}) {
        EXPECT_FALSE(engine::LoadCompiledMesh(cbor(bad), m, &why)) << bad.dump();
        EXPECT_FALSE(why.empty());
    }
    // 0xff is CBOR's break code, which can't begin a value.
    EXPECT_FALSE(engine::LoadCompiledMesh("\xff\x00garbage", m, &why));
    EXPECT_NE(why.find("corrupt"), std::string::npos) << why;
}

}  // namespace
