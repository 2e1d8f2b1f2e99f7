#include "host/script/LuaApiDoc.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "engine/files/AtomicFile.h"
#include "host/script/LuaHost.h"
#include "host/script/ScriptFunction.h"
#include "host/script/lua/FrameLoop.h"
#include "host/script/lua/Lua.h"

namespace VeltoEngine {
namespace {

using lua::ClassInfo;
using lua::MemberDoc;

// The standard library's globals: not the host's to describe.
const std::set<std::string> kStandard = {
    "_G", "_VERSION", "assert", "bit", "collectgarbage", "coroutine", "debug", "dofile", "error", "gcinfo",
    "getfenv", "getmetatable", "io", "ipairs", "jit", "load", "loadfile", "loadstring", "math", "module",
    "newproxy", "next", "os", "package", "pairs", "pcall", "rawequal", "rawget", "rawlen", "rawset", "require",
    "select", "setfenv", "setmetatable", "string", "table", "tonumber", "tostring", "type", "unpack", "xpcall"};

struct Names {
    std::map<std::string, std::string> byType;  // type_info name -> Lua class name
    // "@<type>" kinds as class names; a host type Lua has no class for is userdata.
    std::string Resolve(const std::string& kind) const {
        std::string out;
        for (size_t i = 0; i < kind.size();) {
            if (kind[i] != '@') {
                out += kind[i++];
                continue;
            }
            size_t end = i + 1;
            while (end < kind.size() && kind[end] != '?' && kind[end] != ',' && kind[end] != ')' &&
                   kind[end] != '>' && kind[end] != '[' && kind[end] != ' ')
                ++end;
            auto it = byType.find(kind.substr(i + 1, end - i - 1));
            out += it != byType.end() ? it->second : "userdata";
            i = end;
        }
        return out.empty() ? "nil" : out;
    }
};

bool IsIdentifier(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// "a, b" at the top level (not inside fun(...) or table<...>).
std::vector<std::string> SplitTop(const std::string& s) {
    std::vector<std::string> out;
    int depth = 0;
    std::string cur;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(' || c == '<') ++depth;
        if (c == ')' || c == '>') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
            if (i + 1 < s.size() && s[i + 1] == ' ') ++i;
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string ParamList(const std::vector<std::string>& params, const Names& names, bool typed) {
    std::string out;
    for (size_t i = 0; i < params.size(); ++i) {
        if (i) out += ", ";
        if (params[i] == "...") out += "...";
        else out += typed ? "a" + std::to_string(i + 1) + ": " + names.Resolve(params[i]) : "a" + std::to_string(i + 1);
    }
    return out;
}

std::string Signature(const MemberDoc::Signature& sig, const Names& names) {
    std::string out = "(" + ParamList(sig.params, names, true) + ")";
    if (!sig.result.empty()) out += " → " + names.Resolve(sig.result);
    return out;
}

const char* KindWord(MemberDoc::Kind k) {
    switch (k) {
        case MemberDoc::Kind::Method: return "method";
        case MemberDoc::Kind::Static: return "static function";
        case MemberDoc::Kind::Property: return "property";
        case MemberDoc::Kind::StaticProperty: return "static property";
        case MemberDoc::Kind::Constant: return "constant";
    }
    return "";
}

// What a global of the state is, by raw lookups only.
struct GlobalInfo {
    std::string name;
    std::string kind;  // "class", "constants", "host function", "Lua function", "instance of X", "table", ...
};

std::vector<GlobalInfo> Globals(lua_State* L, lua::StateCore& core) {
    std::vector<GlobalInfo> out;
    std::map<const void*, std::string> tables;  // class and constant tables by address
    for (const ClassInfo& c : core.classes) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, c.tableRef);
        tables[lua_topointer(L, -1)] = "class";
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string name = lua_tostring(L, -2);
            if (!kStandard.count(name) && name.rfind("__", 0) != 0) {
                std::string kind;
                switch (lua_type(L, -1)) {
                    case LUA_TFUNCTION: kind = lua_iscfunction(L, -1) ? "host function" : "Lua function"; break;
                    case LUA_TTABLE: {
                        auto it = tables.find(lua_topointer(L, -1));
                        kind = it != tables.end() ? it->second : "table";
                        break;
                    }
                    case LUA_TUSERDATA: {
                        const lua::Box* box = lua::detail::ToBox(L, -1);
                        kind = box && box->cls ? "instance of `" + box->cls->name + "`" : "userdata";
                        break;
                    }
                    default: kind = luaL_typename(L, -1); break;
                }
                out.push_back({name, kind});
            }
        }
        lua_pop(L, 1);
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return out;
}

}  // namespace

LuaApiDoc GenerateLuaApiDoc() {
    lua::State state;
    lua::FrameLoop loop;
    LuaHost::Publish(state, loop);
    lua_State* L = state.L();
    lua::StateCore& core = *state.core();

    Names names;
    std::vector<const ClassInfo*> classes;
    for (const ClassInfo& c : core.classes) {
        names.byType[c.type->name()] = c.name;
        classes.push_back(&c);
    }
    std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name < b->name; });
    std::vector<const lua::StateCore::ConstantsDoc*> constants;
    for (const auto& t : core.constants) constants.push_back(&t);
    std::sort(constants.begin(), constants.end(), [](auto* a, auto* b) { return a->name < b->name; });
    const auto managers = LuaHost::ManagerGlobals();
    auto globals = Globals(L, core);
    for (auto& g : globals)
        for (auto* t : constants)
            if (t->name == g.name && g.kind == "table") g.kind = t->isEnum ? "enumeration" : "constants";

    LuaApiDoc doc;
    std::string& md = doc.markdown;
    std::string& d = doc.annotations;
    md += "# Lua API reference\n\n";
    md += "Generated from the host's Lua registrations by `velto lua-api docs` (regenerate with `";
    md += kLuaApiRegenerate;
    md += "`); do not edit by hand. `velto.d.lua` beside it holds the same as annotations for the Lua "
          "language server.\n\n";
    md += "Kinds: `number`, `string`, `boolean`, `table`, `function`, `fun(...)` a callback with its "
          "arguments, `T[]` a list, `table<K, V>` a map, a class name for a host object, `?` when nil is "
          "allowed, `...` for any number of values.\n\n";

    md += "## Globals\n\n| Global | What |\n|---|---|\n";
    for (const auto& [name, type] : managers)
        md += "| `" + name + "` | the manager, an instance of `" + names.Resolve("@" + std::string(type->name())) +
              "` (set before the main script runs) |\n";
    for (const auto& g : globals) md += "| `" + g.name + "` | " + g.kind + " |\n";

    md += "\n## Functions the host calls\n\nThe game's scripts define these globals; the host calls each by name "
          "when the event happens (one not defined is logged and skipped).\n\n"
          "| Function | Arguments | When |\n|---|---|---|\n";
    for (const ScriptFunction* f : ScriptFunction::All())
        md += "| `" + std::string(f->name()) + "` | " + std::string(f->arguments()) + " | " + std::string(f->when()) +
              " |\n";

    md += "\n## Classes\n\n";
    for (const ClassInfo* c : classes) {
        doc.classes.push_back(c->name);
        md += "### " + c->name + "\n\n";
        if (c->base) md += "Base class: `" + c->base->name + "`.\n\n";
        if (c->docs.empty()) {
            md += "No members of its own.\n\n";
            continue;
        }
        md += "| Member | Kind | Signature or type |\n|---|---|---|\n";
        std::vector<const MemberDoc*> members;
        for (auto& m : c->docs) members.push_back(&m);
        std::stable_sort(members.begin(), members.end(), [](auto* a, auto* b) {
            return a->kind != b->kind ? a->kind < b->kind : a->name < b->name;
        });
        for (const MemberDoc* m : members) {
            const bool call = m->kind == MemberDoc::Kind::Method || m->kind == MemberDoc::Kind::Static;
            const std::string shown = (m->kind == MemberDoc::Kind::Method ? "obj:" : c->name + ".") + m->name;
            std::string what;
            if (call) {
                for (size_t i = 0; i < m->overloads.size(); ++i)
                    what += (i ? "<br>" : "") + std::string("`") + Signature(m->overloads[i], names) + "`";
            } else {
                what = "`" + names.Resolve(m->valueKind) + "`";
                if (m->kind != MemberDoc::Kind::Constant) what += m->writable ? ", read/write" : ", read-only";
            }
            md += "| `" + shown + "` | " + KindWord(m->kind) + " | " + what + " |\n";
        }
        md += "\n";
    }

    md += "## Enumerations and constant tables\n\n";
    for (const auto* t : constants) {
        md += "### " + t->name + (t->isEnum ? " (enumeration)" : "") + "\n\n| Name | Kind | Value |\n|---|---|---|\n";
        for (const auto& v : t->values)
            md += "| `" + v.name + "` | `" + names.Resolve(v.kind) + "` | " + v.value + " |\n";
        md += "\n";
    }

    // Annotations.
    d += "---@meta\n-- Generated from the host's Lua registrations by `velto lua-api docs` (regenerate with `";
    d += kLuaApiRegenerate;
    d += "`); do not edit by hand.\n\n";
    std::set<std::string> declared;
    auto declareParents = [&](const std::string& name) {
        for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
            const std::string parent = name.substr(0, dot);
            if (declared.insert(parent).second) d += parent + " = " + parent + " or {}\n";
        }
    };
    for (const ClassInfo* c : classes) {
        declareParents(c->name);
        d += "---@class " + c->name + (c->base ? " : " + c->base->name : "") + "\n";
        for (const auto& m : c->docs)
            if (m.kind == MemberDoc::Kind::Property || m.kind == MemberDoc::Kind::StaticProperty ||
                m.kind == MemberDoc::Kind::Constant)
                d += "---@field " + m.name + " " + names.Resolve(m.valueKind) +
                     (m.kind == MemberDoc::Kind::Constant || m.writable ? "" : " read-only") + "\n";
        d += c->name + " = {}\n";
        for (const auto& m : c->docs) {
            if (m.kind != MemberDoc::Kind::Method && m.kind != MemberDoc::Kind::Static) continue;
            if (m.overloads.empty()) continue;
            const bool method = m.kind == MemberDoc::Kind::Method;
            const auto& first = m.overloads.front();
            for (size_t i = 0; i < first.params.size(); ++i)
                d += first.params[i] == "..." ? "---@param ... any\n"
                                              : "---@param a" + std::to_string(i + 1) + " " + names.Resolve(first.params[i]) + "\n";
            if (!first.result.empty())
                for (const auto& r : SplitTop(first.result)) d += "---@return " + names.Resolve(r) + "\n";
            for (size_t o = 1; o < m.overloads.size(); ++o) {
                const auto& sig = m.overloads[o];
                std::string params = ParamList(sig.params, names, true);
                if (method) params = "self: " + c->name + (params.empty() ? "" : ", " + params);
                d += "---@overload fun(" + params + ")" + (sig.result.empty() ? "" : ": " + names.Resolve(sig.result)) + "\n";
            }
            const std::string args = ParamList(first.params, names, false);
            if (IsIdentifier(m.name))
                d += "function " + c->name + (method ? ":" : ".") + m.name + "(" + args + ") end\n";
            else
                d += c->name + "[\"" + m.name + "\"] = function(" + std::string(method ? "self" : "") +
                     (method && !args.empty() ? ", " : "") + args + ") end\n";
        }
        d += "\n";
    }
    for (const auto* t : constants) {
        if (std::any_of(classes.begin(), classes.end(), [&](auto* c) { return c->name == t->name; })) continue;
        declareParents(t->name);
        d += t->isEnum ? "---@enum " + t->name + "\n" : "---@class " + t->name + "\n";
        if (!t->isEnum)
            for (const auto& v : t->values) d += "---@field " + v.name + " " + names.Resolve(v.kind) + "\n";
        d += t->name + " = {";
        if (t->isEnum) {
            d += "\n";
            for (const auto& v : t->values) d += "    " + v.name + " = " + (v.value.empty() ? "0" : v.value) + ",\n";
        }
        d += "}\n\n";
    }
    for (const auto& [name, type] : managers)
        d += "---@type " + names.Resolve("@" + std::string(type->name())) + "\n" + name + " = nil\n";
    return doc;
}

bool WriteLuaApiDoc(const std::filesystem::path& outDir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        if (error) *error = "cannot make " + outDir.string() + ": " + ec.message();
        return false;
    }
    const LuaApiDoc doc = GenerateLuaApiDoc();
    return engine::WriteFileAtomic(outDir / "lua-api.md", doc.markdown, error) &&
           engine::WriteFileAtomic(outDir / "velto.d.lua", doc.annotations, error);
}

}  // namespace VeltoEngine
