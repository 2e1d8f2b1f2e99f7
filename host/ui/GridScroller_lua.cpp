/*
 * Binds the grid scroller and its scroll direction to Lua, whose scripts own the list data and
 * drive the scroller through these calls.
 */
#include "engine/ui/RectTransform.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/ui/GridScroller.h"

void RegisterGridScrollerLua(lua_State* L) {
    lua::Enum<GridScroller::Movement>(L, "Movement")
        .Value("Horizontal", GridScroller::Movement::Horizontal)
        .Value("Vertical", GridScroller::Movement::Vertical);
    // The string names are what scripts use, so renaming one breaks them. ItemCount is bound with
    // a getter and no setter, and the cell read-outs meant for tests are left out.
    lua::Class<GridScroller, engine::Component>(L, "GridScroller")
        .Method("Init", &GridScroller::Init)
        .Method("RefreshCurrentData", &GridScroller::RefreshCurrentData)
        .Method("RefreshCurrent", &GridScroller::RefreshCurrent)
        .Method("GetItemRectTransform", &GridScroller::GetItemRectTransform)
        .Method("ScrollToItemByIndex", &GridScroller::ScrollToItemByIndex)
        .Method("AddItem", &GridScroller::AddItem)
        .Method("DeleteItem", &GridScroller::DeleteItem)
        .Method("OnValueChanged", &GridScroller::OnValueChanged)
        .Property("ItemCount", &GridScroller::ItemCount);
}
