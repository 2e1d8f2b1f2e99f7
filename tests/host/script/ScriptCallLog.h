#pragma once
// What the host called by name in the Lua host's state: the named globals
// are defined there as recorders, and each call reads back as
// "Name(a,b)", every value as Lua sees it (tostring; a table as
// {k=v,...} with its keys sorted). The Lua host must exist.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/script/LuaHost.h"
#include "host/script/lua/Lua.h"

namespace velto_test {

class ScriptCallLog {
public:
    explicit ScriptCallLog(std::initializer_list<const char*> names) {
        lua::State& state = *LuaHost::Instance()->GetState();
        state.DoString(R"lua(
__calls = {}
local function show(v)
  if type(v) ~= 'table' then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = tostring(k) end
  table.sort(keys)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = k .. '=' .. tostring(v[k]) end
  return '{' .. table.concat(parts, ',') .. '}'
end
function __record(name)
  return function(...)
    local shown = {}
    for i = 1, select('#', ...) do shown[i] = show((select(i, ...))) end
    __calls[#__calls + 1] = name .. '(' .. table.concat(shown, ',') .. ')'
  end
end
function __callList() return table.concat(__calls, '\n') end
)lua",
                       "=calllog");
        for (const char* name : names) state.DoString(std::string(name) + " = __record('" + name + "')", "=calllog");
    }

    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        LuaHost* host = LuaHost::Instance();
        if (!host || !host->GetState()) return out;
        const std::string all = host->GetState()->CallResult<std::string>("__callList").value_or("");
        for (size_t at = 0; at < all.size();) {
            const size_t end = std::min(all.find('\n', at), all.size());
            out.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
};

}  // namespace velto_test
