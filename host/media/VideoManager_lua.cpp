/*
 * Binds the media player and the video manager to Lua. A panel script sets avMediaPlayer and
 * luaBridge, then calls initEvent; the task behind it looks at the player a frame later, and
 * events reach the panel through the bridge.
 */
#include "engine/ui/RawImage.h"
#include "engine/video/MediaPlayer.h"
#include "host/media/VideoManager.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"
#include "host/ui/UILuaBridge.h"

void RegisterVideoManagerLua(lua_State* L) {
    using engine::video::MediaPlayer;
    using VM = VideoManager;
    lua::glue::RegisterEngineTypes(L);
    lua::Class<MediaPlayer, engine::Component>(L, "MediaPlayer")
        .Field("targetPath", &MediaPlayer::targetPath)
        .Field("target", &MediaPlayer::target)
        .Method("OpenVideoFromFile", [](MediaPlayer& p, const std::string& location, std::optional<bool> autoStart) {
            // A script may leave autoStart out; the video then starts by itself, as it does when
            // PlayTask opens one.
            return p.OpenVideoFromFile(location, autoStart.value_or(true));
        })
        .Method("CloseVideo", &MediaPlayer::CloseVideo)
        .Method("Play", &MediaPlayer::Play)
        .Method("Pause", &MediaPlayer::Pause)
        .Method("Stop", &MediaPlayer::Stop)
        .Method("Seek", &MediaPlayer::Seek)
        .Method("GetCurrentTimeMs", &MediaPlayer::GetCurrentTimeMs)
        .Method("GetDurationMs", &MediaPlayer::GetDurationMs)
        .Property("IsPlaying", &MediaPlayer::IsPlaying)
        .Property("IsPaused", &MediaPlayer::IsPaused)
        .Property("IsFinished", &MediaPlayer::IsFinished);

    auto cls = lua::glue::Manager<VM>(L, "VideoManager");
    // realVideoPath and needClear are static, so a script's write to them affects which copy
    // DeleteOurCopy considers. ChooseFile, DecipherFile and the record functions are not bound.
    lua::glue::Lifecycle(cls)
        .Field("avMediaPlayer", &VM::avMediaPlayer)
        .Field("m_srcVideo", &VM::m_srcVideo)
        .Field("vPlayer", &VM::vPlayer)
        .Field("luaBridge", &VM::luaBridge)
        .Field("OnSecondPlayMeth", &VM::OnSecondPlayMeth)
        .Field("state", &VM::state)
        .StaticField("realVideoPath", &VM::realVideoPath)
        .StaticField("needClear", &VM::needClear)
        .Static("canPlaybackAv", &VM::canPlaybackAv)
        .Method("initEvent", &VM::initEvent)
        .Method("PlayVideo", &VM::PlayVideo)
        .Method("PauseVideo", &VM::PauseVideo)
        .Method("StopVideo", &VM::StopVideo)
        .Method("SeekTo", &VM::SeekTo)
        .Method("GetSeekPosition", &VM::GetSeekPosition)
        .Method("GetCurrentState", &VM::GetCurrentState)
        .Method("CloseVideo", &VM::CloseVideo)
        .Method("UnLoad", &VM::UnLoad)
        .Method("OnSecondPlay", &VM::OnSecondPlay)
        .Method("OnMediaPlayerEvent", [](VM& vm, MediaPlayer* player, int32_t type, std::optional<int32_t> code) {
            // Scripts pass plain integers, which are cast to the enums without a range check. A
            // missing code becomes 0; the handler uses the code only in its log line and ignores
            // the player argument.
            vm.OnMediaPlayerEvent(player, MediaPlayer::EventType(type), MediaPlayer::ErrorCode(code.value_or(0)));
        });
}
