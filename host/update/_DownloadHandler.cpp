/*
 * Appends a download to a temporary file that outlives the process, and moves it to the save path
 * once complete. The constructor picks up what an earlier run left, which sets the offset and
 * validator of the next request. For each reply the calls come in the order ReceiveHead,
 * ReceiveData, CompleteContent: the head sets flags that say whether the body is content, the file
 * is already whole, or a restart is due, and the last call acts on them. A restart leaves the
 * handler open for another reply, while promotion or failure ends it for good.
 */
#include "host/update/_DownloadHandler.h"

#include <algorithm>
#include <charconv>

#include "engine/files/AtomicFile.h"
#include "engine/files/Files.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

// "bytes */N" (the form of a 416 answer): N, or none.
std::optional<int64_t> UnsatisfiedTotal(const std::string& value) {
    const std::string prefix = "bytes */";
    if (value.rfind(prefix, 0) != 0) return std::nullopt;
    int64_t n = 0;
    const char* first = value.data() + prefix.size();
    const char* last = value.data() + value.size();
    auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last || n < 0) return std::nullopt;
    return n;
}

}  // namespace

_DownloadHandler::_DownloadHandler(std::string filePath) {
    std::replace(filePath.begin(), filePath.end(), '\\', '/');
    savePath = std::move(filePath);
    DebugInfo::Log("savePath:" + savePath, LogLevel::Normal);
    const size_t slash = savePath.rfind('/');
    _fileName = slash == std::string::npos ? savePath : savePath.substr(slash + 1);
    if (!OpenTemp(false)) return;
    // A validator says something only about bytes already held; with an empty temporary file there
    // is nothing to resume.
    if (_downedLength > 0) {
        std::string id;
        if (engine::ReadAllText(ValidatorPathFor(savePath), id)) ifRange_ = id;
    }
}

_DownloadHandler::~_DownloadHandler() { OnDispose(); }

std::string _DownloadHandler::DirectoryPath() const {
    const size_t slash = savePath.rfind('/');
    return slash == std::string::npos ? std::string() : savePath.substr(0, slash);
}

void _DownloadHandler::RegisteReceiveTotalLengthBack(std::function<void(int64_t)> back) {
    if (back) _eventTotalLength.push_back(std::move(back));
}
void _DownloadHandler::RegisteProgressBack(std::function<void(float)> back) {
    if (back) _eventProgress.push_back(std::move(back));
}
void _DownloadHandler::RegisteCompleteBack(std::function<void(const std::string&)> back) {
    if (back) _eventComplete.push_back(std::move(back));
}
void _DownloadHandler::RegisteFailBack(std::function<void(const std::string&)> back) {
    if (back) eventFail_.push_back(std::move(back));
}

void _DownloadHandler::OnDispose() { fs.Close(); }

bool _DownloadHandler::OpenTemp(bool truncate) {
    // Closes the handle of an earlier open before the same path is opened again.
    OnDispose();
    const std::string temp = TempPathFor(savePath);
    if (!DirectoryPath().empty()) engine::CreateFolders(DirectoryPath());
    using Mode = engine::OutputFile::Mode;
    if (!fs.Open(temp, truncate ? Mode::Replace : Mode::Append, &failure_, savePath)) {
        DebugInfo::Log(failure_, LogLevel::Error);
        // No bytes can be relied on now, so the next request would start at offset 0.
        _downedLength = 0;
        return false;
    }
    // The resume offset is read from the file itself, so it needs no separate record that could
    // disagree with it.
    _downedLength = static_cast<int64_t>(fs.size());
    if (truncate) {
        // The validator described the bytes just dropped and must go with them, or it could later
        // be paired with content of another version.
        engine::DeleteFile(ValidatorPathFor(savePath));
        ifRange_.clear();
    }
    return true;
}

void _DownloadHandler::SaveValidator(const engine::HttpResponse& head) {
    std::string id = head.ETag();
    // A weak ETag cannot guard a range; the date can.
    if (id.empty() || id.rfind("W/", 0) == 0) id = head.LastModified();
    // A resume of an unchanged file brings the same validator, which spares a disk write.
    if (id == ifRange_) return;
    ifRange_ = id;
    // Without a usable validator the old one is deleted rather than left beside bytes it does not
    // describe.
    if (id.empty()) engine::DeleteFile(ValidatorPathFor(savePath));
    else engine::WriteFileAtomic(ValidatorPathFor(savePath), std::string_view(id));
}

bool _DownloadHandler::ReceiveHead(const engine::HttpResponse& head) {
    // These belong to one reply and are cleared for the next, since a restart sends a second reply
    // through the same handler.
    restart_ = false;
    toFile_ = false;
    promoteAsIs_ = false;
    failure_.clear();
    if (!fs.IsOpen() && !OpenTemp(false)) return false;

    if (head.status == 206) {
        if (!head.RangeHonoured(RangeStart())) {
            // Another range than the one asked for: nothing to splice onto.
            failure_ = "the server answered another range";
            // True only when the file could be emptied. If that fails, CompleteContent finds no
            // restart and reports the failure instead.
            restart_ = OpenTemp(true);
            return false;
        }
        const auto range = head.Range();
        // The total is wanted, not the part: with 400 bytes held, "bytes 400-999/1000" gives 1000.
        // When the total is absent, a Content-Length of 600 plus the 400 held gives the same.
        if (range && range->total) _contentLength = static_cast<int64_t>(*range->total);
        else if (auto len = head.ContentLength()) _contentLength = static_cast<int64_t>(*len) + _downedLength;
        else _contentLength = -1;
    } else if (head.status == 200) {
        // The whole file, whatever was asked: start the temporary file over.
        if (_downedLength > 0 && !OpenTemp(true)) return false;
        const auto len = head.ContentLength();
        _contentLength = len ? static_cast<int64_t>(*len) : -1;
    } else if (head.status == 416) {
        const auto total = UnsatisfiedTotal(head.Header("Content-Range"));
        if (total && *total == _downedLength && _downedLength > 0) {
            // Everything had arrived before: the partial file is the file.
            _contentLength = *total;
            // The return below stops this reply's body; CompleteContent then sees the flag and
            // promotes.
            promoteAsIs_ = true;
        } else {
            failure_ = "the server refused the range";
            restart_ = OpenTemp(true);
        }
        return false;
    } else {
        failure_ = "HTTP " + std::to_string(head.status);
        return false;
    }
    // Stored before any body byte, so a transfer that breaks off leaves its validator beside the
    // partial file. It must also follow the truncation above, which deletes the stored one.
    SaveValidator(head);
    toFile_ = true;
    if (_contentLength >= 0)
        for (auto& back : _eventTotalLength) back(_contentLength);
    return true;
}

bool _DownloadHandler::ReceiveData(std::span<const uint8_t> data) {
    // Refuses data when the head was not accepted, which keeps an error page's body out of the
    // file.
    if (data.empty() || !toFile_ || !fs.IsOpen()) return false;
    const bool written = fs.Write(data, &failure_);
    // What went in stays for the resume, also after a short write.
    _downedLength = static_cast<int64_t>(fs.size());
    if (!written) return false;
    if (_contentLength >= 0 && _downedLength > _contentLength) {
        failure_ = "more data than the server announced";
        return false;
    }
    // Excludes an unknown total and a division by zero. Resumed bytes count: 400 held plus 100 new
    // of 1000 reports 0.5.
    if (_contentLength > 0) {
        const float progress = static_cast<float>(_downedLength) / static_cast<float>(_contentLength);
        for (auto& back : _eventProgress) back(progress);
    }
    return true;
}

bool _DownloadHandler::CompleteContent(const engine::HttpResponse& reply) {
    if (ended_) return false;
    // Comes before the status checks, because a 416 would otherwise count as an error.
    if (promoteAsIs_) return Promote();
    // Tested before failure_, which is also set when a restart is due; the listeners are not told,
    // as another request should follow.
    if (restart_) return false;
    if (!failure_.empty()) return Fail(failure_), false;
    if (!reply.Ok()) return Fail(reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error), false;
    // A short transfer fails, but its bytes stay in the temporary file for a later resume. With an
    // unknown total (-1) the comparison is skipped.
    if (_contentLength >= 0 && _downedLength != _contentLength)
        return Fail("transfer ended after " + std::to_string(_downedLength) + " of " + std::to_string(_contentLength) +
                    " bytes"),
               false;
    return Promote();
}

bool _DownloadHandler::Promote() {
    const std::string temp = TempPathFor(savePath);
    const std::string destination = DirectoryPath() + "/" + _fileName;
    // On disk before the save file exists: a present save file counts as done.
    std::string error;
    // Syncing needs the open file, so it comes before the close, and the close before the move.
    const bool synced = fs.IsOpen() && fs.Sync(&error);
    OnDispose();
    if (!synced) return Fail(error.empty() ? "cannot sync " + temp : error), false;
    if (engine::FileExists(temp)) {
        if (!engine::MoveFile(temp, destination, &error)) return Fail(error), false;
    }
    // Deleted after the move has succeeded; if the move fails, the temporary file keeps its
    // validator.
    engine::DeleteFile(ValidatorPathFor(savePath));
    // Set before the listeners run, so a listener that calls Fail cannot send a second final
    // event.
    ended_ = true;
    for (auto& back : _eventComplete) back(destination);
    return true;
}

void _DownloadHandler::Fail(const std::string& why) {
    if (ended_) return;
    ended_ = true;
    // Closed before the listeners are told, so one of them may start a new download for the same
    // path.
    OnDispose();
    DebugInfo::Log("download of " + savePath + " failed: " + why, LogLevel::Warining);
    for (auto& back : eventFail_) back(why);
}
