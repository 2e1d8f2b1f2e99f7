/*
 * Turns OBJ text into an indexed triangle mesh and moves that mesh to and from CBOR. The build
 * side parses the text line by line, merges equal corners and writes flat number arrays; the load
 * side reads those arrays back and checks counts, ranges and finiteness again, since it does not
 * rely on the bytes coming from the build side. Both sides fill a local mesh and hand it over only
 * at the end, so a failed call leaves the caller's mesh as it was.
 */
#include "engine/bundle/MeshAsset.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/JsonLimits.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > b) out.push_back(line.substr(b, i - b));
    }
    return out;
}

bool Number(std::string_view w, float& out) {
    const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    // The whole word must be used up, so "1.5x" fails. from_chars accepts "inf" and "nan", hence
    // the separate finite test; it takes no leading plus sign.
    return r.ec == std::errc() && r.ptr == w.data() + w.size() && std::isfinite(out);
}

// A 1-based index, or a negative one counted back from `count`; -1 when
// it names nothing read so far.
long Index(std::string_view w, size_t count) {
    long v = 0;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v == 0) return -1;
    const long n = static_cast<long>(count);
    // With 5 vertices read, "5" and "-1" both give 4; "6" gives 5 and "-6" gives -1, which the
    // range test below turns into -1. Zero was refused above, as OBJ has no index 0.
    const long i = v > 0 ? v - 1 : n + v;
    return i >= 0 && i < n ? i : -1;
}

}  // namespace

bool ParseObjMesh(std::string_view text, Mesh& out, std::string* error) {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> coords;
    Mesh mesh;
    bool anyCoord = false;
    // The texture part of the key is -1 for a corner without one, so the same vertex with and
    // without a coordinate makes two mesh vertices.
    std::map<std::pair<long, long>, int> corners;  // (vertex, texture coordinate) -> mesh vertex
    size_t lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        // Without a newline nl is npos and substr takes the rest, so a last line with no line end
        // is still read.
        const std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        const std::string_view line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const auto w = Words(line);
        const std::string at = "line " + std::to_string(lineNo) + ": ";
        // Safe to index: the trimmed line is not empty, so it holds at least one word.
        const std::string_view kind = w[0];
        if (kind == "v") {
            glm::vec3 p;
            if (w.size() < 4 || w.size() > 5 || !Number(w[1], p.x) || !Number(w[2], p.y) || !Number(w[3], p.z))
                return Fail(error, at + "a vertex is \"v x y z\" with finite numbers");
            if (positions.size() >= kMaxMeshVertices) return Fail(error, at + "more vertices than a mesh may hold");
            positions.push_back(p);
        } else if (kind == "vt") {
            glm::vec2 t;
            if (w.size() < 3 || w.size() > 4 || !Number(w[1], t.x) || !Number(w[2], t.y))
                return Fail(error, at + "a texture coordinate is \"vt u v\" with finite numbers");
            if (coords.size() >= kMaxMeshVertices) return Fail(error, at + "more texture coordinates than a mesh may hold");
            coords.push_back(t);
        } else if (kind == "f") {
            if (w.size() < 4) return Fail(error, at + "a face has three corners or more");
            std::vector<int> face;
            for (size_t k = 1; k < w.size(); ++k) {
                const std::string_view c = w[k];
                const size_t s1 = c.find('/');
                // Indices resolve against what has been read up to this line, so a face cannot
                // name a vertex defined further down.
                const long v = Index(c.substr(0, s1), positions.size());
                if (v < 0) return Fail(error, at + "corner \"" + std::string(c) + "\" names no vertex read before it");
                long t = -1;
                if (s1 != std::string_view::npos) {
                    const std::string_view rest = c.substr(s1 + 1);
                    const std::string_view tw = rest.substr(0, rest.find('/'));
                    // In "3//7" the middle word is empty and t stays -1. What follows the second
                    // slash, the normal, is not looked at.
                    if (!tw.empty()) {
                        t = Index(tw, coords.size());
                        if (t < 0)
                            return Fail(error, at + "corner \"" + std::string(c) +
                                                   "\" names no texture coordinate read before it");
                    }
                }
                // The size before the push is the index the new vertex will get. A corner seen
                // before keeps its old index, and nothing is added.
                auto [it, added] = corners.try_emplace({v, t}, static_cast<int>(mesh.vertices.size()));
                if (added) {
                    // Checked apart from the position count, because one position paired with
                    // several texture coordinates yields several mesh vertices.
                    if (mesh.vertices.size() >= kMaxMeshVertices)
                        return Fail(error, at + "more vertices than a mesh may hold");
                    mesh.vertices.push_back(positions[static_cast<size_t>(v)]);
                    mesh.uv.push_back(t >= 0 ? coords[static_cast<size_t>(t)] : glm::vec2(0.0f));
                    anyCoord = anyCoord || t >= 0;
                }
                face.push_back(it->second);
            }
            // A face of n corners adds n - 2 triangles. The subtraction cannot wrap, since a face
            // has at least three corners here.
            if (mesh.triangles.size() / 3 + face.size() - 2 > kMaxMeshTriangles)
                return Fail(error, at + "more triangles than a mesh may hold");
            // Corners 0 1 2 3 give the triangles 0 1 2 and 0 2 3, which keep the winding of the
            // face.
            for (size_t k = 1; k + 1 < face.size(); ++k)
                mesh.triangles.insert(mesh.triangles.end(), {face[0], face[k], face[k + 1]});
        } else if (kind == "vn" || kind == "o" || kind == "g" || kind == "s" || kind == "usemtl" || kind == "mtllib") {
            continue;
        } else {
            return Fail(error, at + "\"" + std::string(kind) + "\" lines are not read");
        }
    }
    if (mesh.triangles.empty()) return Fail(error, "a mesh needs at least one face");
    // uv holds either one entry per vertex or nothing; the (0, 0) fillers are dropped when no
    // corner had a coordinate.
    if (!anyCoord) mesh.uv.clear();
    out = std::move(mesh);
    return true;
}

namespace {

Json MeshToJson(const Mesh& m) {
    Json v = Json::array(), t = Json::array(), uv = Json::array();
    for (const auto& p : m.vertices) v.insert(v.end(), {p.x, p.y, p.z});
    for (const auto& c : m.uv) uv.insert(uv.end(), {c.x, c.y});
    for (int i : m.triangles) t.push_back(i);
    Json j{{"vertices", std::move(v)}, {"triangles", std::move(t)}};
    // The key is left out when there are no coordinates, and the reader takes its absence as an
    // empty uv.
    if (!m.uv.empty()) j["uv"] = std::move(uv);
    return j;
}

// Reads a flat list of groups of `per` numbers, at most `limit` groups: 9 numbers with per 3 are 3
// vertices, 10 are refused.
bool Floats(const Json& j, size_t per, size_t limit, std::vector<float>& out) {
    if (!j.is_array() || j.size() % per != 0 || j.size() / per > limit) return false;
    out.reserve(j.size());
    for (const auto& x : j) {
        if (!x.is_number()) return false;
        const float f = x.get<float>();
        if (!std::isfinite(f)) return false;
        out.push_back(f);
    }
    return true;
}

bool MeshFromJson(const Json& j, Mesh& out, std::string* error) {
    if (!j.is_object() || !j.contains("vertices") || !j.contains("triangles"))
        return Fail(error, "a compiled mesh has vertices and triangles");
    std::vector<float> v, uv;
    if (!Floats(j["vertices"], 3, kMaxMeshVertices, v)) return Fail(error, "compiled mesh vertices are malformed");
    const size_t n = v.size() / 3;
    if (j.contains("uv") && (!Floats(j["uv"], 2, kMaxMeshVertices, uv) || uv.size() / 2 != n))
        return Fail(error, "compiled mesh texture coordinates are malformed");
    const Json& t = j["triangles"];
    if (!t.is_array() || t.empty() || t.size() % 3 != 0 || t.size() / 3 > kMaxMeshTriangles)
        return Fail(error, "compiled mesh triangles are malformed");
    Mesh m;
    m.triangles.reserve(t.size());
    for (const auto& i : t) {
        // The range is tested in the wide type before the cast to int, so a huge index is refused
        // instead of being cut to a valid one.
        if (!i.is_number_integer() || i.get<long long>() < 0 || i.get<long long>() >= static_cast<long long>(n))
            return Fail(error, "a compiled mesh triangle names a vertex that does not exist");
        m.triangles.push_back(static_cast<int>(i.get<long long>()));
    }
    for (size_t k = 0; k < n; ++k) m.vertices.push_back({v[3 * k], v[3 * k + 1], v[3 * k + 2]});
    for (size_t k = 0; k < uv.size() / 2; ++k) m.uv.push_back({uv[2 * k], uv[2 * k + 1]});
    out = std::move(m);
    return true;
}

}  // namespace

bool CompileObjMesh(std::string_view text, std::string& compiled, std::string* error) {
    Mesh m;
    if (!ParseObjMesh(text, m, error)) return false;
    const auto cbor = Json::to_cbor(MeshToJson(m));
    compiled.assign(cbor.begin(), cbor.end());
    return true;
}

bool LoadCompiledMesh(std::string_view compiled, Mesh& out, std::string* error) {
    Json j;
    std::string why;
    if (!ParseCborLimited(compiled, j, &why)) return Fail(error, "compiled mesh is corrupt: " + why);
    return MeshFromJson(j, out, error);
}

MeshAsset::MeshAsset(std::string name, Mesh mesh) : Asset(std::move(name), AssetKind::Mesh) {
    // The parameter `name` was moved into the base class, so the name is read back through the
    // accessor.
    mesh.name = this->name();
    mesh_ = std::make_shared<Mesh>(std::move(mesh));
}

}  // namespace engine
