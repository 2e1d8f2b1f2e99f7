#pragma once
// The game's video scenes on the panel the scripts open. Downloaded videos
// lie enciphered under the writable videos folder and are deciphered into a
// plain ".mp4" copy beside them before playback; packaged and mini-game
// videos play from the package as they are. The player's events go to the
// panel's Lua bridge.
//
// Every deciphered copy is written to a record in the data folder before it
// is made, and only recorded copies are ever deleted (when the next copy is
// made, on CloseVideo, at start-up and at quit), always on the main thread
// after the player let go of the file. Every way playback can end without
// a picture (a refused or missing file, a failed decipher, a player error)
// still sends "OnVideoEnd", so no panel waits forever.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/video/MediaPlayer.h"
#include "host/base/StageAllSceneSingletonVisible.h"

class UILuaBridge;

class VideoManager : public VeltoEngine::StageAllSceneSingletonVisible<VideoManager> {
public:
    enum PlayState : int32_t { NotReady = 0, Ready = 1, Ended = 2, Playing = 3, Paused = 4, Stopped = 5, Error = 6 };
    static constexpr const char* kRecordFile = "VideoCopies.txt";
    static constexpr const char* kListenerTag = "VideoManager";

    VideoManager();

    engine::Ref<engine::video::MediaPlayer> avMediaPlayer;
    // The older players, reached only below version 1030; with none set
    // their branches do nothing.
    engine::Ref<engine::video::MediaPlayer> m_srcVideo;
    engine::Ref<engine::video::MediaPlayer> vPlayer;
    engine::Ref<UILuaBridge> luaBridge;
    std::string OnSecondPlayMeth = "OnSecondPlay";
    int32_t state = NotReady;
    inline static std::string realVideoPath;
    inline static bool needClear = true;

    static bool canPlaybackAv();
    // Names ending so are packaged as ".mp4" and never deciphered.
    static const std::vector<std::string>& UnencipheredNames();

    struct Choice {
        std::string file;       // what gets played (or deciphered from)
        bool packaged = false;  // from the package, played as it is
        std::string refused;    // not empty: the path was refused, this says why
    };
    // The file choice for a script's path (no file is touched).
    static Choice ChooseFile(const std::string& path);

    engine::TaskHandle initEvent(const std::string& path);
    void PlayVideo();
    void PauseVideo();
    void StopVideo();
    void SeekTo(double ms);
    double GetSeekPosition() const;
    int32_t GetCurrentState() const;
    void CloseVideo();
    void UnLoad();
    void OnMediaPlayerEvent(engine::video::MediaPlayer* player, engine::video::MediaPlayer::EventType type,
                            engine::video::MediaPlayer::ErrorCode code);
    void OnSecondPlay();
    void OnEnd();

    void OnInit() override;
    void OnTerminate() override;
    void Awake() override;

    // The deciphered copies on record (data-folder relative paths).
    static std::vector<std::string> RecordedCopies();
    // Deletes every recorded copy and empties the record.
    static void SweepRecordedCopies();
    // Deciphers `from` into `to` through a temporary file, chunk by chunk.
    static bool DecipherFile(const std::string& from, const std::string& to, std::string* error);

private:
    engine::Task PlayTask(Choice choice);
    void Send(const char* event);
    void DeleteOurCopy();
    engine::TaskHandle task_;
};
