/*
 * Plays one video at a time for a script panel and looks after the plain copies made of enciphered
 * files. A call to initEvent picks the file, then a task deciphers it if needed and opens it in
 * avMediaPlayer, whose events come back through OnMediaPlayerEvent and go on to the Lua bridge.
 * The static realVideoPath and needClear, together with the record file, decide which copy may be
 * deleted. The player has to be closed before a copy is deleted or replaced.
 */
#include "host/media/VideoManager.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/files/AtomicFile.h"
#include "engine/files/Files.h"
#include "engine/files/OutputFile.h"
#include "engine/files/Storage.h"
#include "engine/video/MediaPlayerType.h"
#include "host/base/DebugInfo.h"
#include "host/core/ConstTable.h"
#include "host/media/MediaPaths.h"
#include "host/media/SoundManager.h"
#include "host/net/BinaryStream.h"
#include "host/ui/UILuaBridge.h"

namespace {

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;
using engine::video::MediaPlayer;

// DecipherFile holds this much of a video in memory at a time: 1 << 20 is 1048576 bytes.
constexpr size_t kChunk = 1 << 20;

bool EndsWith(const std::string& s, std::string_view end) {
    // The size test comes first because the subtraction is unsigned and would wrap for a string
    // shorter than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string RecordPath() { return engine::Storage::WritablePath() + VideoManager::kRecordFile; }

// Replaces the whole record, one relative path per line, so callers pass the full list and not
// just a new entry. False means the names are not on record, and PlayTask then makes no copy.
bool WriteRecord(const std::vector<std::string>& copies) {
    std::string text;
    for (auto& c : copies) text += c + "\n";
    std::string why;
    if (!engine::WriteFileAtomic(RecordPath(), text, &why)) {
        DebugInfo::Log("cannot write the video copy record: " + why, LogLevel::Error);
        return false;
    }
    return true;
}

// A recorded line names a copy only when it is a plain key under the
// videos folder ending in ".mp4": a damaged record never deletes anything else.
bool IsCopyKey(const std::string& rel) {
    return IsMediaKey(rel) && rel.starts_with(VeltoEngine::ConstTable::VideoFileName) && EndsWith(rel, ".mp4");
}

// Gives an empty string for a path outside the writable folder. The record holds paths in this
// relative form, so lookups must convert first.
std::string Relative(const std::string& full) {
    const std::string root = engine::Storage::WritablePath();
    return full.starts_with(root) ? full.substr(root.size()) : std::string();
}

}  // namespace

VideoManager::VideoManager() {
    // The repeating call is started and cancelled by name, so this name has to match the default
    // of OnSecondPlayMeth.
    RegisterMethod("OnSecondPlay", [this] { OnSecondPlay(); });
}

void VideoManager::Awake() {
    StageAllSceneSingletonVisible<VideoManager>::Awake();
    engine::video::RegisterMediaPlayerType();
}

// Version 1030 itself already uses avMediaPlayer; 1029 still takes the branches of the older
// player.
bool VideoManager::canPlaybackAv() { return VeltoEngine::ConstTable::CurrentVersion >= 1030; }

const std::vector<std::string>& VideoManager::UnencipheredNames() {
    static const std::vector<std::string> names = {"100101.bytes", "100201.bytes", "100301.bytes",
                                                   "100401.bytes", "100501.bytes", "100601.bytes",
                                                   "100602.bytes", "100603.bytes", "100701.bytes"};
    return names;
}

// The order of the tests matters. A listed name is matched by its ending and turned into a
// packaged ".mp4", so a path ending in "100101.bytes" is never deciphered, even under the videos
// folder. Any other ".mp4" or "minigame" path is also taken from the package. Only what remains
// must lie under the videos folder, and it is read from writable storage.
VideoManager::Choice VideoManager::ChooseFile(const std::string& path) {
    Choice c;
    std::string why;
    if (!IsMediaKey(path, &why)) {
        c.refused = why;
        return c;
    }
    const std::string package = engine::Storage::PackageAssetsPath();
    const auto& names = UnencipheredNames();
    if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EndsWith(path, n); })) {
        c.file = package + WithExtension(path, ".mp4");
        c.packaged = true;
    } else if (EndsWith(path, ".mp4") || path.starts_with("minigame")) {
        c.file = package + path;
        c.packaged = true;
    } else if (!path.starts_with(VeltoEngine::ConstTable::VideoFileName)) {
        c.refused = "not under the videos folder " + VeltoEngine::ConstTable::VideoFileName;
    } else {
        c.file = engine::Storage::WritablePath() + path;
    }
    return c;
}

// Without a bridge the event is dropped, not kept for later.
void VideoManager::Send(const char* event) {
    if (auto* b = luaBridge.get()) b->Invoke(event);
}

engine::TaskHandle VideoManager::initEvent(const std::string& path) {
    // A new video cancels the last one's task and its per-second call.
    StopTask(task_);
    CancelInvoke(OnSecondPlayMeth);
    Choice choice = ChooseFile(path);
    if (!choice.refused.empty()) {
        DebugInfo::Log("initEvent refused " + path + ": " + choice.refused, LogLevel::Error);
        OnEnd();
        return {};
    }
    // Only a file in writable storage is checked here; a packaged one goes on to the player
    // unchecked. On both failures "OnVideoEnd" is sent before this call returns its empty handle.
    if (!choice.packaged && !engine::FileExists(choice.file)) {
        DebugInfo::Log("initEvent: no video at " + choice.file, LogLevel::Error);
        OnEnd();
        return {};
    }
    task_ = StartTask(PlayTask(std::move(choice)));
    return task_;
}

// The result is written to a ".part" file and moved to its final name only when complete, so a
// failure halfway leaves no partial file under that name.
bool VideoManager::DecipherFile(const std::string& from, const std::string& to, std::string* error) {
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + from;
        return false;
    }
    const std::string temp = to + ".part";
    engine::OutputFile out;
    if (!out.Open(temp, engine::OutputFile::Mode::Replace, error)) return false;
    std::vector<uint8_t> buffer(kChunk);
    // Carries the cipher position across chunks. A file of 2.5 MiB is handled at offsets 0,
    // 1048576 and 2097152.
    uint64_t offset = 0;
    bool ok = true;
    while (ok && in) {
        in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
        const auto n = size_t(in.gcount());
        // Reached when the file is empty or its size is an exact multiple of the chunk, as the
        // read before did not yet see the end.
        if (n == 0) break;
        ok = VeltoEngine::BinaryStream::packXor(std::span(buffer.data(), n), int64_t(n), VeltoEngine::ConstTable::pwd,
                                                offset) &&
             out.Write(buffer.data(), n, error);
        offset += n;
    }
    // A short last read also ends the loop, so only bad() tells a real read error from the normal
    // end of the file.
    if (ok && in.bad()) {
        ok = false;
        if (error) *error = "cannot read " + from;
    }
    // The file is closed on failure too, before it is moved or deleted. The error pointer is
    // passed only while all went well, so an earlier reason is not overwritten.
    ok = out.Close(ok ? error : nullptr) && ok;
    if (ok) ok = engine::MoveFile(temp, to, error);
    if (!ok) engine::DeleteFile(temp);
    return ok;
}

engine::Task VideoManager::PlayTask(Choice choice) {
    // The only point where this task suspends: the rest, deciphering included, runs in one go. The
    // choice is taken by value because it must outlive the caller's frame.
    co_await engine::NextFrame{};
    std::string played = choice.file;
    bool ours = false;
    if (choice.packaged || EndsWith(choice.file, ".mp4")) {
        needClear = false;
    } else {
        // The last copy goes before the next is made, once its player let go.
        if (auto* p = avMediaPlayer.get()) p->CloseVideo();
        DeleteOurCopy();
        played = WithExtension(choice.file, ".mp4");
        const std::string rel = Relative(played);
        auto copies = RecordedCopies();
        // The name may still be on record if an earlier delete failed; it is not added twice.
        if (std::find(copies.begin(), copies.end(), rel) == copies.end()) copies.push_back(rel);
        std::string why;
        // If the record cannot be written, nothing is deciphered and `why` stays empty, so the
        // failure WriteRecord logged is not logged again.
        if (!WriteRecord(copies) || !DecipherFile(choice.file, played, &why)) {
            if (!why.empty()) DebugInfo::Log("cannot decipher " + choice.file + ": " + why, LogLevel::Error);
            engine::DeleteFile(played);
            OnEnd();
            co_return;
        }
        ours = true;
        needClear = true;
    }
    MediaPlayer* player = avMediaPlayer.get();
    if (!player) {
        // The copy exists though nothing can play it; keeping its path lets DeleteOurCopy find it
        // later.
        if (ours) realVideoPath = played;
        OnEnd();
        co_return;
    }
    realVideoPath = played;
    DebugInfo::Log("------------开始播放: " + played, LogLevel::Normal);
    player->CloseVideo();
    // The video's own sound follows the sound switch and volume, as effects do.
    player->SetMute(!SoundManager::SettingOn("SoundOpen"));
    // The settings are read once per video, just before it is opened.
    player->SetVolume(SoundManager::ParsedVolume("EffectVolume"));
    player->OpenVideoFromFile(played, true);
    player->SetListener(kListenerTag, [this](MediaPlayer* p, MediaPlayer::EventType t, MediaPlayer::ErrorCode c) {
        OnMediaPlayerEvent(p, t, c);
    });
}

void VideoManager::OnMediaPlayerEvent(MediaPlayer*, MediaPlayer::EventType type, MediaPlayer::ErrorCode code) {
    using E = MediaPlayer::EventType;
    // An event type without a case here changes nothing.
    switch (type) {
        case E::ReadyToPlay:
            Send("OnVideoReady");
            CancelInvoke(OnSecondPlayMeth);  // one repeat at a time
            InvokeRepeating(OnSecondPlayMeth, 0.0, 1.0);
            state = Ready;
            break;
        case E::Started:
            state = Playing;
            Send("OnVideoSecondPlay");
            break;
        case E::FirstFrameReady: Send("OnVideoFirstFrameReady"); break;
        case E::FinishedPlaying:
            DebugInfo::Log("FinishedPlaying", LogLevel::Normal);
            OnEnd();
            break;
        case E::Error:
            DebugInfo::Log("video player error " + std::to_string(int(code)) + " on " + realVideoPath, LogLevel::Error);
            OnEnd();
            // Set after OnEnd, which leaves Ended behind. A script that asks for the state while
            // handling "OnVideoEnd" therefore still sees Ended, and Error only afterwards.
            state = Error;
            break;
    }
}

void VideoManager::OnSecondPlay() { Send("OnVideoSecondPlay"); }

// The state is set before the event goes out, so the panel's handler already finds Ended. The
// deciphered copy is not deleted here; that waits for CloseVideo, the next copy or a sweep.
void VideoManager::OnEnd() {
    UnLoad();
    CancelInvoke(OnSecondPlayMeth);
    state = Ended;
    Send("OnVideoEnd");
}

// Closes and hides m_srcVideo but takes only the listener off vPlayer. avMediaPlayer is not
// touched, so its video stays open until it is closed elsewhere.
void VideoManager::UnLoad() {
    if (auto* v = m_srcVideo.get()) {
        v->Stop();
        v->CloseVideo();
        if (auto* o = v->gameObject()) o->SetActive(false);
        v->RemoveListener(std::string(kListenerTag));
    }
    if (auto* v = vPlayer.get()) v->RemoveListener(std::string(kListenerTag));
}

void VideoManager::PlayVideo() {
    if (canPlaybackAv()) {
        if (auto* p = avMediaPlayer.get()) p->Play();
        // The state is kept by hand only for avMediaPlayer; for the older player GetCurrentState
        // asks the player itself.
        state = Playing;
    } else if (auto* v = m_srcVideo.get()) {
        v->Play();
    }
}

void VideoManager::PauseVideo() {
    if (canPlaybackAv()) {
        if (auto* p = avMediaPlayer.get()) p->Pause();
        state = Paused;
    } else if (auto* v = m_srcVideo.get()) {
        v->Pause();
    }
}

void VideoManager::StopVideo() {
    if (canPlaybackAv()) {
        if (auto* p = avMediaPlayer.get()) p->Stop();
        state = Stopped;
    } else if (auto* v = m_srcVideo.get()) {
        v->Stop();
    }
}

void VideoManager::SeekTo(double ms) {
    auto* p = canPlaybackAv() ? avMediaPlayer.get() : m_srcVideo.get();
    if (p) p->Seek(ms);
}

double VideoManager::GetSeekPosition() const {
    auto* p = canPlaybackAv() ? avMediaPlayer.get() : m_srcVideo.get();
    return p ? p->GetCurrentTimeMs() : 0.0;
}

int32_t VideoManager::GetCurrentState() const {
    if (canPlaybackAv()) return state;
    auto* v = m_srcVideo.get();
    if (!v) return NotReady;
    // The first match wins, and Ready stands for everything else, so Stopped and Error are never
    // reported for the older player.
    return v->IsPlaying() ? Playing : v->IsPaused() ? Paused : v->IsFinished() ? Ended : Ready;
}

void VideoManager::DeleteOurCopy() {
    // Both values are static and open to scripts, so they only rule a delete out; the record
    // lookup below has the final say.
    if (!needClear || realVideoPath.empty()) return;
    const std::string rel = Relative(realVideoPath);
    auto copies = RecordedCopies();
    auto it = std::find(copies.begin(), copies.end(), rel);
    if (it == copies.end()) return;  // not one we made
    std::string why;
    if (!engine::DeleteFile(realVideoPath, &why)) {
        DebugInfo::Log("cannot delete " + realVideoPath + ": " + why, LogLevel::Error);
        // The record entry and realVideoPath both stay, so a later call or a sweep can try again.
        return;
    }
    copies.erase(it);
    WriteRecord(copies);
    realVideoPath.clear();
}

// Closes the player first (no event follows), then deletes our copy here
// on the main thread: a replay right after gets a fresh copy nobody races.
void VideoManager::CloseVideo() {
    // Stops a task still waiting for its frame, which would otherwise open the video after this
    // close.
    StopTask(task_);
    CancelInvoke(OnSecondPlayMeth);
    if (auto* p = avMediaPlayer.get()) p->CloseVideo();
    DeleteOurCopy();
}

// A missing or unreadable record counts as empty. Lines that are no copy key are skipped, and so
// vanish when the list is next written back.
std::vector<std::string> VideoManager::RecordedCopies() {
    std::vector<std::string> out;
    std::string text;
    if (!engine::Storage::IsConfigured() || !engine::ReadAllText(RecordPath(), text)) return out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (IsCopyKey(line)) out.push_back(line);
    return out;
}

void VideoManager::SweepRecordedCopies() {
    if (!engine::Storage::IsConfigured()) return;
    std::vector<std::string> left;
    for (const auto& rel : RecordedCopies()) {
        std::string why;
        if (!engine::DeleteFile(engine::Storage::WritablePath() + rel, &why)) {
            DebugInfo::Log("cannot delete " + rel + ": " + why, LogLevel::Error);
            // A copy that could not be deleted stays on record for the next sweep.
            left.push_back(rel);
        }
    }
    // Avoids creating an empty record where there was none.
    if (!engine::FileExists(RecordPath()) && left.empty()) return;
    WriteRecord(left);
}

void VideoManager::OnInit() { SweepRecordedCopies(); }

void VideoManager::OnTerminate() {
    CancelInvoke(OnSecondPlayMeth);
    if (auto* p = avMediaPlayer.get()) p->CloseVideo();
    // The player is closed first so that it no longer holds the file. Below version 1030 the
    // record is left for the sweep in OnInit.
    if (canPlaybackAv()) SweepRecordedCopies();
    // The path is static and would otherwise outlive this manager.
    realVideoPath.clear();
}
