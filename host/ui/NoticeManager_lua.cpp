/*
 * Lets Lua queue and clear notices, and set a notice's delayTime, which counts if set before the
 * notice is shown.
 */
#include "engine/ui/RectTransform.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/ui/Notice.h"
#include "host/ui/NoticeManager.h"

void RegisterNoticeManagerLua(lua_State* L) {
    using NM = NoticeManager;
    lua::glue::Manager<NM>(L, "NoticeManager")
        .Method("ShowNotice", &NM::ShowNotice)
        .Method("ClearAllNotices", &NM::ClearAllNotices);
    lua::Class<Notice, engine::Component>(L, "Notice").Field("delayTime", &Notice::delayTime);
}
