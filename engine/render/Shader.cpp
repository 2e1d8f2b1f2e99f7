/*
 * Supplies shaders by name or path from built-ins, a registry and an optional loader, and reads
 * the header and properties of shader source text. The drawing is done by functions from the
 * passes namespace; parsed source contributes a name and property defaults, and takes its passes
 * from a built-in of the same name. Find looks in the registry first and falls back to the loader,
 * whose result is registered for later calls. One mutex guards the registry's maps and loader,
 * while the built-in list is made once and read without it.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/render/MaskPasses.h"

namespace engine {
namespace {

// Numbers and colours travel in value, a texture's default name in texture; whichever the type
// does not use keeps its default.
ShaderProperty Prop(std::string name, ShaderPropertyType type, glm::vec4 value = glm::vec4(0.0f),
                    std::string texture = {}) {
    return {std::move(name), type, value, std::move(texture)};
}
// A single number sits in x, the same place ParseProperty stores one.
ShaderProperty F(std::string name, float v) { return Prop(std::move(name), ShaderPropertyType::Float, {v, 0, 0, 0}); }
ShaderProperty C(std::string name, Color c) { return Prop(std::move(name), ShaderPropertyType::Color, {c.r, c.g, c.b, c.a}); }
ShaderProperty V(std::string name, glm::vec4 v) { return Prop(std::move(name), ShaderPropertyType::Vector, v); }
ShaderProperty T(std::string name, std::string def = "white") {
    return Prop(std::move(name), ShaderPropertyType::Texture, glm::vec4(0.0f), std::move(def));
}

std::shared_ptr<Shader> Make(std::string name, std::vector<ShaderProperty> props, std::vector<ShaderPass> passes) {
    auto s = std::make_shared<Shader>();
    s->name = std::move(name);
    s->properties = std::move(props);
    s->passes = std::move(passes);
    return s;
}

// The README's table of built-in shaders lists these; keep both in step.
std::vector<std::shared_ptr<Shader>> MakeBuiltIns() {
    std::vector<std::shared_ptr<Shader>> out;
    out.push_back(Make("UI/Default", {T("_MainTex"), C("_Color", Color::White())}, {{"Copy", passes::Copy}}));
    out.push_back(Make("Hidden/BlitCopy", {T("_MainTex")}, {{"Copy", passes::Copy}}));
    out.push_back(Make("Custom/GaussianBlur", {T("_MainTex"), F("_blurSize", 1.0f)},
                       {{"Vertical", passes::GaussianVertical}, {"Horizontal", passes::GaussianHorizontal}}));
    out.push_back(Make("Custom/TwoTapBlur", {T("_MainTex"), V("_Offsets", {-0.5f, 0.5f, 0.5f, -0.5f})},
                       {{"TwoTap", passes::MultiTap}}));
    out.push_back(Make("Custom/FourTapBlur", {T("_MainTex"), F("_Offset", 1.0f)}, {{"FourTap", passes::FourTap}}));
    out.push_back(Make("Custom/OutLine", {T("_MainTex"), C("_Color", Color::White())}, {{"Flat", passes::FlatColor}}));
    // Runs the same pass as the shader above; only the default colour differs.
    out.push_back(Make("Custom/OutLineRed", {T("_MainTex"), C("_Color", Color(1, 0, 0, 1))},
                       {{"Flat", passes::FlatColor}}));
    out.push_back(Make("Custom/OutLineCutoff", {T("_MainTex")}, {{"Cutoff", passes::Cutoff}}));
    out.push_back(Make("Custom/OutLineComposite", {T("_MainTex"), F("_Intensity", 1.0f)},
                       {{"Composite", passes::Composite}}));
    out.push_back(Make("Custom/GuideMask",
                       {T("_MainTex"), C("_Color", Color::White()), F("_xMinClip", 0.0f), F("_yMinClip", 0.0f),
                        F("_xMaxClip", 0.0f), F("_yMaxClip", 0.0f)},
                       {{"GuideMask", passes::GuideMask}}));
    out.push_back(Make("Custom/TextMask",
                       {T("_MainTex"), F("_yShowLine", 1.0f), F("_xShowOffset", 0.0f), F("_yShowOffset", 1.0f)},
                       {{"TextReveal", passes::TextReveal}}));
    out.push_back(Make("Hidden/MaskCut", {T("_MainTex")}, {{"MaskCut", passes::MaskCut}}));
    // Looks that need a GPU: properties only, the texture draws unchanged.
    out.push_back(Make("Custom/WaterAnimation",
                       {T("_MainTex"), T("_Texture1"), T("_Texture2"), T("_BumpMap1", "bump"), T("_BumpMap2", "bump"),
                        T("_DistortionMap", "bump")},
                       {}));
    out.push_back(Make("Custom/ShadowAnimation", {T("_MainTex"), T("_BumpMap1", "bump"), T("_BumpMap2", "bump")}, {}));
    out.push_back(Make("UI/FlowLight",
                       {T("_MainTex"), T("_FlowTex"), C("_FlowlightColor", Color::White()), F("_MoveSpeed", 2.0f),
                        V("_Tiling", {1, 1, 0, 0}), F("_AmScale", 0.05f), F("_WidthRate", 1.0f),
                        F("_HeightRate", 1.0f), F("_XOffset", 0.0f), F("_YOffset", 0.0f), F("_ClipSoftX", 10.0f),
                        F("_ClipSoftY", 10.0f), F("_Width", 1.0f)},
                       {}));
    return out;
}

struct Registry {
    // Guards the members below. Reset does not take it: the constructor runs before the object is
    // shared, and ResetRegistry already holds it, and a std::mutex must not be locked twice by one
    // thread.
    std::mutex mu;
    std::map<std::string, std::shared_ptr<Shader>> byName;
    std::map<std::string, std::shared_ptr<Shader>> byPath;  // lower case
    Shader::Loader loader;
    Registry() { Reset(); }
    void Reset() {
        // The loader is left alone, so Find can still load after a reset. Shaders held elsewhere
        // live on through their own pointers.
        byName.clear();
        byPath.clear();
        // Built-ins are entered by name alone; byPath fills only through Register.
        for (const auto& s : Shader::BuiltIns()) byName[s->name] = s;
    }
};

Registry& Reg() {
    // Built on first use, so the built-ins are in place before any lookup, whatever the order of
    // static initialisation.
    static Registry r;
    return r;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A small reader of the shader source's header and properties block.
struct Reader {
    // Held by reference, so the source text must outlive the reader.
    const std::string& s;
    // The next unread character. It may equal s.size() but must not pass it, since compare and
    // substr throw beyond the end.
    size_t i = 0;
    void Skip() {
        // Loops because spaces and comments can follow each other in any order. An unclosed block
        // comment runs to the end of the text.
        for (;;) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            if (s.compare(i, 2, "//") == 0) {
                while (i < s.size() && s[i] != '\n') ++i;
            } else if (s.compare(i, 2, "/*") == 0) {
                const size_t e = s.find("*/", i + 2);
                i = e == std::string::npos ? s.size() : e + 2;
            } else {
                return;
            }
        }
    }
    bool Eat(char c) {
        Skip();
        if (i < s.size() && s[i] == c) { ++i; return true; }
        return false;
    }
    // Gives an empty string when the next character is not a letter, digit or underscore, which
    // Parse uses to spot punctuation. A digit may lead, so 2D is read as one word.
    std::string Word() {
        Skip();
        const size_t b = i;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
        return s.substr(b, i - b);
    }
    // Ends at the very next quote, as there are no escapes. On failure only leading spaces and
    // comments have been passed.
    bool Quoted(std::string& out) {
        Skip();
        if (i >= s.size() || s[i] != '"') return false;
        const size_t e = s.find('"', i + 1);
        if (e == std::string::npos) return false;
        out = s.substr(i + 1, e - i - 1);
        i = e + 1;
        return true;
    }
    bool Number(float& out) {
        Skip();
        const char* b = s.c_str() + i;
        char* e = nullptr;
        // strtof reports where it stopped, and no progress means no number. The text from c_str()
        // ends in a null, so it cannot run past the end.
        out = std::strtof(b, &e);
        if (e == b) return false;
        i += static_cast<size_t>(e - b);
        return true;
    }
    // Skips a balanced (...) or {...} group starting at the current char.
    void SkipGroup(char open, char close) {
        // Counts nesting so that an inner close does not end the group: { { } } goes 1, 2, 1, 0.
        // Without a matching close it runs to the end of the text.
        int depth = 0;
        while (i < s.size()) {
            if (s[i] == open) ++depth;
            if (s[i] == close && --depth == 0) { ++i; return; }
            ++i;
        }
    }
};

// Reads one declaration such as _Color ("Tint", Color) = (1, 0, 0, 1). The label is required but
// not kept. On failure why is set and p may be half filled, so the caller must discard it.
bool ParseProperty(Reader& r, ShaderProperty& p, std::string& why) {
    p.name = r.Word();
    if (p.name.empty()) { why = "property name expected"; return false; }
    std::string label;
    if (!r.Eat('(') || !r.Quoted(label) || !r.Eat(',')) { why = "property " + p.name + ": (\"label\", Type) expected"; return false; }
    const std::string type = r.Word();
    if (type == "Range") {
        // The bounds are passed over and not kept: Range(0, 5) with default 1 becomes a plain
        // Float of 1.
        r.Skip();
        r.SkipGroup('(', ')');
        p.type = ShaderPropertyType::Float;
    } else if (type == "Float") {
        p.type = ShaderPropertyType::Float;
    } else if (type == "Int") {
        p.type = ShaderPropertyType::Int;
    } else if (type == "Color") {
        p.type = ShaderPropertyType::Color;
    } else if (type == "Vector") {
        p.type = ShaderPropertyType::Vector;
    } else if (type == "2D" || type == "Cube" || type == "3D") {
        p.type = ShaderPropertyType::Texture;
    } else {
        why = "property " + p.name + ": unknown type \"" + type + "\"";
        return false;
    }
    if (!r.Eat(')') || !r.Eat('=')) { why = "property " + p.name + ": \") = default\" expected"; return false; }
    switch (p.type) {
    case ShaderPropertyType::Float:
    case ShaderPropertyType::Int:
        if (!r.Number(p.value.x)) { why = "property " + p.name + ": number expected"; return false; }
        break;
    case ShaderPropertyType::Color:
    case ShaderPropertyType::Vector:
        if (!r.Eat('(')) { why = "property " + p.name + ": (x, y, z, w) expected"; return false; }
        // A comma must follow each of the first three numbers, so (1, 0, 0) fails at its closing
        // bracket.
        for (int k = 0; k < 4; ++k) {
            if (!r.Number(p.value[k])) { why = "property " + p.name + ": 4 numbers expected"; return false; }
            if (k < 3 && !r.Eat(',')) { why = "property " + p.name + ": 4 numbers expected"; return false; }
        }
        if (!r.Eat(')')) { why = "property " + p.name + ": \")\" expected"; return false; }
        break;
    case ShaderPropertyType::Texture:
        if (!r.Quoted(p.texture)) { why = "property " + p.name + ": \"texture\" expected"; return false; }
        // A block may follow the default, as in "white" {}. It is optional, so the brace is looked
        // for before SkipGroup, which has to start on it.
        r.Skip();
        if (r.i < r.s.size() && r.s[r.i] == '{') r.SkipGroup('{', '}');
        break;
    }
    return true;
}

}  // namespace

// Null when no property has exactly this name. The pointer leads into properties and goes bad when
// that vector reallocates.
const ShaderProperty* Shader::FindProperty(const std::string& property) const {
    for (const auto& p : properties)
        if (p.name == property) return &p;
    return nullptr;
}

const std::vector<std::shared_ptr<Shader>>& Shader::BuiltIns() {
    // Initialised once, even with several threads calling; all callers get the same Shader
    // objects.
    static const std::vector<std::shared_ptr<Shader>> all = MakeBuiltIns();
    return all;
}

std::shared_ptr<Shader> Shader::Find(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    // The loader is copied under the lock and called after its release: Register below takes the
    // same mutex, and a loader may itself look up shaders.
    Loader loader;
    {
        auto& r = Reg();
        std::lock_guard lock(r.mu);
        // An exact name wins over a path, and paths match in either case.
        if (auto it = r.byName.find(nameOrPath); it != r.byName.end()) return it->second;
        if (auto it = r.byPath.find(Lower(nameOrPath)); it != r.byPath.end()) return it->second;
        loader = r.loader;
    }
    if (!loader) return nullptr;
    auto s = loader(nameOrPath);
    if (s) Register(s);
    return s;
}

std::shared_ptr<Shader> Shader::FindRegistered(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return nullptr;
    // The same lookup as Find without its last step, so nothing gets loaded.
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    if (auto it = r.byName.find(nameOrPath); it != r.byName.end()) return it->second;
    if (auto it = r.byPath.find(Lower(nameOrPath)); it != r.byPath.end()) return it->second;
    return nullptr;
}

void Shader::Register(std::shared_ptr<Shader> shader) {
    if (!shader) return;
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    // A later shader replaces an earlier one under the same name or path, even a built-in, until
    // ResetRegistry. Without a name or path, that map is left out.
    if (!shader->name.empty()) r.byName[shader->name] = shader;
    if (!shader->path.empty()) r.byPath[Lower(shader->path)] = shader;
}

void Shader::SetLoader(Loader loader) {
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    // An empty loader makes Find stop at the registry.
    r.loader = std::move(loader);
}

void Shader::ResetRegistry() {
    auto& r = Reg();
    std::lock_guard lock(r.mu);
    r.Reset();
}

std::shared_ptr<Shader> Shader::Parse(const std::string& source, const std::string& path, std::string* error) {
    // Failures return through here: the path goes in front when there is one, and a null error
    // pointer just drops the text.
    auto fail = [&](const std::string& why) -> std::shared_ptr<Shader> {
        if (error) *error = path.empty() ? why : path + ": " + why;
        return nullptr;
    };
    Reader r{source};
    if (r.Word() != "Shader") return fail("no Shader \"Name\" header");
    auto s = std::make_shared<Shader>();
    s->path = path;
    if (!r.Quoted(s->name) || s->name.empty()) return fail("no shader name");
    if (!r.Eat('{')) return fail("\"{\" expected after the shader name");
    // Passes and the built-in's properties come from the built-in of the
    // same name; the source's declarations come first and win.
    std::shared_ptr<Shader> builtIn;
    // Searches BuiltIns() and not the registry, so a shader registered over a built-in's name does
    // not change the passes given here.
    for (const auto& b : BuiltIns())
        if (b->name == s->name) builtIn = b;
    for (;;) {
        r.Skip();
        // The closing brace or the end of the text ends the loop, so a missing last brace is
        // accepted and text after it is ignored.
        if (r.i >= source.size() || source[r.i] == '}') break;
        const std::string word = r.Word();
        if (word == "Properties") {
            if (!r.Eat('{')) return fail("\"{\" expected after Properties");
            while (!r.Eat('}')) {
                r.Skip();
                if (r.i >= source.size()) return fail("unterminated Properties block");
                // Attributes such as [HideInInspector] or [Toggle] go before a property.
                if (source[r.i] == '[') {
                    r.SkipGroup('[', ']');
                    continue;
                }
                ShaderProperty p;
                std::string why;
                if (!ParseProperty(r, p, why)) return fail(why);
                // The first declaration of a name wins; a repeat is still parsed, so an error in
                // it fails the whole source.
                if (!s->HasProperty(p.name)) s->properties.push_back(std::move(p));
            }
        } else if (word.empty()) {
            // Anything else (sub-shaders, tags) is for a GPU; skip it.
            if (source[r.i] == '{') r.SkipGroup('{', '}');
            else ++r.i;
        } else {
            // A line such as Fallback "Diffuse" goes by in pieces: the word here, the quote in the
            // branch above, then Diffuse as another word. Each turn moves on by at least one
            // character, so the loop ends.
            r.Skip();
            if (r.i < source.size() && source[r.i] == '{') r.SkipGroup('{', '}');
        }
    }
    if (builtIn) {
        // Source named UI/Default that declares only _MainTex gets a white _Color from the
        // built-in. With no built-in of that name, no passes are assigned.
        for (const auto& p : builtIn->properties)
            if (!s->HasProperty(p.name)) s->properties.push_back(p);
        s->passes = builtIn->passes;
    }
    return s;
}

}  // namespace engine
