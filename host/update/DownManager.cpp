/*
 * Fetches one file into the data folder for a script or native caller and reports back through
 * callbacks. Both entry points store their listeners and go through CheckAndStart, which checks
 * the names, finishes at once when the file is packaged or already there, and otherwise starts
 * StartDownload as a task. That task hands the transfer to DownlaodFile with a copy of the
 * listeners, so a later request that changes the stored ones does not redirect the results of a
 * running transfer.
 */
#include "host/update/DownManager.h"

#include <cstdio>
#include <ctime>

#include "engine/files/Files.h"
#include "engine/files/SafePath.h"
#include "engine/http/HttpUrl.h"
#include "host/base/DebugInfo.h"
#include "host/resources/ResourceManager.h"
#include "host/update/DownlaodFile.h"
#include "host/update/UpdateSettings.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

// "yyyymmddhhmmss", local time.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &local);
    return buf;
}

// Escapes segment by segment so that the slashes stay separators. The loop runs while start <=
// size, so "a/" ends with an empty last segment and keeps its slash.
std::string EscapePath(const std::string& rel) {
    std::string out;
    size_t start = 0;
    while (start <= rel.size()) {
        const size_t slash = rel.find('/', start);
        out += engine::UrlEscape(rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

}  // namespace

// Matches by ending, so "clip_100101.bytes" counts as packaged just as "100101.bytes" does.
bool DownManager::IsPackagedVideo(const std::string& fileName) {
    static const char* const kPackaged[] = {"100101.bytes", "100201.bytes", "100301.bytes",
                                            "100401.bytes", "100501.bytes", "100601.bytes",
                                            "100602.bytes", "100603.bytes", "100701.bytes"};
    for (const char* name : kPackaged) {
        const std::string n = name;
        if (fileName.size() >= n.size() && fileName.compare(fileName.size() - n.size(), n.size(), n) == 0) return true;
    }
    return false;
}

void DownManager::OnTerminate() {
    StopAll();
    target.reset();
    onDownComplete = nullptr;
    onDownFailed = nullptr;
    onDown = nullptr;
}

void DownManager::initLuaDown(std::string _url, std::string _folder, std::string _fileName,
                              std::shared_ptr<LuaTarget> lua) {
    // Set before CheckAndStart, which can call the listeners before it returns.
    target = std::move(lua);
    CheckAndStart(std::move(_url), std::move(_folder), std::move(_fileName));
}

void DownManager::InitDown(std::string _url, std::string _folder, std::string _fileName,
                           std::function<void(const std::string&, float)> _onDown, std::function<void()> _onDownComplete,
                           bool /*isBackgroud*/) {
    onDown = std::move(_onDown);
    onDownComplete = std::move(_onDownComplete);
    CheckAndStart(std::move(_url), std::move(_folder), std::move(_fileName));
}

// With an empty folder the path is taken from the file name: "video/a/x.bytes" becomes folder
// "/video/a" and name "x.bytes", then rel "video/a". A bare "x.bytes" gives folder "/" and an
// empty rel, which is the data folder itself.
void DownManager::CheckAndStart(std::string url, std::string folder, std::string fileName) {
    StopAll();
    if (folder.empty()) {
        const size_t slash = fileName.rfind('/');
        folder = "/" + (slash == std::string::npos ? std::string() : fileName.substr(0, slash));
        if (slash != std::string::npos) fileName = fileName.substr(slash + 1);
    }
    // The names come from the scripts: they must stay inside the data folder.
    std::string rel = folder;
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    if ((!rel.empty() && !engine::IsSafeRelativePath(rel)) || !engine::IsSafeFileName(fileName)) {
        Failed(Current(), "unsafe download path \"" + folder + "\" / \"" + fileName + "\"");
        return;
    }
    const std::string folderPath = ResourceManager::DataFolder() + (rel.empty() ? "" : "/" + rel);
    const std::string saveFile = folderPath + "/" + fileName;
    DebugInfo::Log("[savePath]:" + saveFile, LogLevel::Normal);
    // A packaged name completes without a look at the disk, so completion does not prove that
    // saveFile exists.
    if (IsPackagedVideo(fileName) || engine::FileExists(saveFile)) {
        CompleteAtOnce(Current());
        return;
    }
    const std::string uri = url + "/" + (rel.empty() ? "" : EscapePath(rel) + "/") + engine::UrlEscape(fileName);
    std::string why;
    if (!VeltoEngine::CheckResourceUrl(uri, &why)) {
        Failed(Current(), why);
        return;
    }
    StartTask(StartDownload(uri, folderPath, saveFile));
}

engine::Task DownManager::StartDownload(std::string uri, std::string _folder, std::string saveFile) {
    // The time makes the address differ from one second to the next, so a cache on the way does
    // not answer with an old copy. It joins an existing query with "&".
    uri += (uri.find('?') == std::string::npos ? "?v=" : "&v=") + TimeStamp();
    std::string folder = _folder.size() > 1 ? _folder : saveFile.substr(0, saveFile.rfind('/'));
    if (!engine::FolderExists(folder)) engine::CreateFolders(folder);
    const Listeners to = Current();
    // Asked again because the file may have arrived since CheckAndStart looked.
    if (engine::FileExists(saveFile)) {
        DebugInfo::Log("已经存在: " + saveFile, LogLevel::Normal);
        CompleteAtOnce(to);
        co_return;
    }
    DebugInfo::Log("downuri: " + uri, LogLevel::Normal);
    if (_DownloadHandler* sink = DownlaodFile::Instance()->StartDownload(uri, saveFile)) {
        // The callbacks capture the listeners by value: they can run after this coroutine has
        // ended and its locals are gone.
        sink->RegisteProgressBack([to](float p) { Progress1(to, p); });
        sink->RegisteReceiveTotalLengthBack([](int64_t n) { Total(n); });
        sink->RegisteCompleteBack([to](const std::string& path) { Complete(to, path); });
        sink->RegisteFailBack([to](const std::string& why) { Failed(to, why); });
    }
    co_return;
}

void DownManager::StopAll() { StopAllTasks(); }

// With no temporary file there is nothing to move, and saveFile is reported as complete.
void DownManager::DownComplete(const std::string& saveFile) {
    const std::string temp = _DownloadHandler::TempPathFor(saveFile);
    std::string error;
    if (engine::FileExists(temp) && !engine::MoveFile(temp, saveFile, &error)) {
        Failed(Current(), error);
        return;
    }
    Complete(Current(), saveFile);
}

// progress is a fraction: 0.5 reaches the script as the text "50.00%", not as a number.
void DownManager::Progress1(const Listeners& to, float progress) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(progress) * 100.0);
    DebugInfo::Log(std::string("进度:") + text, LogLevel::Normal);
    if (to.lua && to.lua->processCallFun) to.lua->processCallFun(text);
}

void DownManager::Total(int64_t length) {
    DebugInfo::Log("要下载的文件总大小=>" + std::to_string(length) + "字节", LogLevel::Normal);
}

void DownManager::Complete(const Listeners& to, const std::string& path) {
    if (to.lua && to.lua->function) {
        DebugInfo::Log("lua回调：" + to.lua->functionName, LogLevel::Normal);
        to.lua->function();
    }
    DebugInfo::Log("下载完成：" + path, LogLevel::Normal);
    if (to.onDownComplete) to.onDownComplete();
}

// The native callback runs before the script's here, the reverse of Complete.
void DownManager::CompleteAtOnce(const Listeners& to) {
    if (to.onDownComplete) to.onDownComplete();
    if (to.lua && to.lua->function) to.lua->function();
}

void DownManager::Failed(const Listeners& to, const std::string& why) {
    DebugInfo::Log("下载失败：" + why, LogLevel::Warining);
    if (to.lua && to.lua->failCallFun) to.lua->failCallFun(why);
    if (to.onDownFailed) to.onDownFailed(why);
}
