#pragma once
// The streaming sink of one resumable download: received bytes are appended
// to "<save path>.temp"; a later start for the same save path resumes from
// that file's length with a Range request. The server's validator (ETag or
// Last-Modified) is kept beside the temporary file as "<save path>.temp.id"
// and sent as If-Range, so a file that changed on the server since restarts
// instead of being spliced from two versions.
//
// The temporary file becomes the save file only once it holds exactly the
// announced length. A reply of 200 to a Range request restarts the file; a
// 416 promotes it when its length is the server's and restarts it
// otherwise; any other status is an error whose body is never saved.
// Main thread only (the HTTP client calls the notifications from its poll).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/files/OutputFile.h"
#include "engine/http/HttpResponse.h"

class _DownloadHandler {
public:
    explicit _DownloadHandler(std::string filePath);
    ~_DownloadHandler();
    _DownloadHandler(const _DownloadHandler&) = delete;
    _DownloadHandler& operator=(const _DownloadHandler&) = delete;

    // The one name of a save path's temporary file and of its validator,
    // for every place that makes, resumes or deletes them.
    static std::string TempPathFor(const std::string& savePath) { return savePath + ".temp"; }
    static std::string ValidatorPathFor(const std::string& savePath) { return savePath + ".temp.id"; }

    std::string savePath;  // final path, "/" separators

    // Total bytes of the file, -1 while unknown.
    int64_t ContentLength() const { return _contentLength; }
    int64_t DownedLength() const { return _downedLength; }
    const std::string& FileName() const { return _fileName; }
    std::string FileNameTemp() const { return _fileName + ".temp"; }
    std::string DirectoryPath() const;

    void RegisteReceiveTotalLengthBack(std::function<void(int64_t)> back);
    void RegisteProgressBack(std::function<void(float)> back);
    void RegisteCompleteBack(std::function<void(const std::string&)> back);
    // Told once when the transfer fails for good (with the reason); the
    // temporary file stays for the next start.
    void RegisteFailBack(std::function<void(const std::string&)> back);
    // Closes the temporary file.
    void OnDispose();

    // What the next request asks for: the first missing byte, and the
    // validator of the partial file (empty when none is known).
    uint64_t RangeStart() const { return static_cast<uint64_t>(_downedLength); }
    std::string IfRange() const { return ifRange_; }

    // The HTTP client's notifications. Head: false stops the transfer.
    bool ReceiveHead(const engine::HttpResponse& head);
    // False stops the transfer (no data, or the disk refused it).
    bool ReceiveData(std::span<const uint8_t> data);
    // The transfer ended. True when the file was promoted; false when it
    // failed, or when it must be asked for again from the start (Restart()).
    bool CompleteContent(const engine::HttpResponse& reply);
    // After CompleteContent: the partial file was dropped and one more
    // request from offset 0 should follow.
    bool Restart() const { return restart_; }
    // Ends the download as failed (tells the fail listeners once).
    void Fail(const std::string& why);
    bool Ended() const { return ended_; }

private:
    bool OpenTemp(bool truncate);
    void SaveValidator(const engine::HttpResponse& head);
    bool Promote();

    engine::OutputFile fs;  // the temporary file
    int64_t _contentLength = -1;
    int64_t _downedLength = 0;
    std::string _fileName;
    std::vector<std::function<void(int64_t)>> _eventTotalLength;
    std::vector<std::function<void(float)>> _eventProgress;
    std::vector<std::function<void(const std::string&)>> _eventComplete;
    std::vector<std::function<void(const std::string&)>> eventFail_;

    std::string ifRange_;
    std::string failure_;  // set by the head or data notifications
    bool toFile_ = false;  // the current reply's body is content
    bool restart_ = false;
    bool promoteAsIs_ = false;  // a 416 for a file that had fully arrived
    bool ended_ = false;   // the final event was sent
};
