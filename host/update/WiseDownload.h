#pragma once
// A one-shot download on a worker thread. The main thread polls it once a
// frame: DownloadByte() for progress while it runs, then IsError(), bytes()
// and Error() once IsDone() reads true. One GET per download; a reply that
// is not 2xx, stops early, is shorter or longer than its Content-Length,
// outgrows the memory cap or stalls past the time-out is an error.
//
// By default the body is kept in memory. With a DownloadConsumer the body
// streams into it instead, on the same worker thread, so unpacking and
// checking a file overlap its transfer and never touch the main thread.
//
// Without a pool each download runs on a thread of its own; with one it
// queues there. Destroying the download cancels it and waits for its worker
// to let go of it, so no thread outlives the object it reports to.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/http/HttpHeaders.h"
#include "engine/http/HttpRequest.h"
#include "engine/http/HttpResponse.h"

namespace VeltoEngine {

class DownloadPool;

// Takes a streamed body on the download's worker thread.
class DownloadConsumer {
public:
    virtual ~DownloadConsumer() = default;
    // The 2xx reply's headers are in, before its first body byte.
    virtual bool Begin(const engine::HttpResponse& head, std::string& error) = 0;
    virtual bool Write(std::span<const uint8_t> bytes, std::string& error) = 0;
    // The whole body arrived; false when what was made does not check out.
    virtual bool Finish(std::string& error) = 0;
    // The download failed or was cancelled: drop whatever was made.
    virtual void Abort() = 0;
};

}  // namespace VeltoEngine

class WiseDownload {
public:
    enum class SaveType : int32_t { Mem = 0, File = 1 };

    struct Options {
        // None: the body is kept in memory (bytes()).
        std::shared_ptr<VeltoEngine::DownloadConsumer> consumer;
        // None: a thread of its own. A pool must outlive the downloads it
        // runs, or end them by going first.
        VeltoEngine::DownloadPool* pool = nullptr;
        // With a pool: queued before the jobs that wait there (a retry).
        bool queueFirst = false;
        // With a pool: a failure pauses it before its worker takes another
        // job, so nothing new starts until the owner has dealt with it.
        bool pauseOnError = false;
        engine::HttpHeaders headers;
        // Unset fields: the HTTP client's defaults, and a stall limit from
        // the update settings.
        engine::HttpLimits limits;
        // Memory cap of the body kept in memory; 0: the update settings'.
        uint64_t maxBytes = 0;
    };

    // Starts downloading into memory at once.
    explicit WiseDownload(std::string url);
    WiseDownload(std::string url, Options options);
    ~WiseDownload();
    WiseDownload(const WiseDownload&) = delete;
    WiseDownload& operator=(const WiseDownload&) = delete;

    const std::string url;
    const std::string savePath;                 // stays empty: memory or a consumer
    const SaveType _saveType = SaveType::Mem;

    // Body bytes received so far (may lag the worker a little).
    int64_t DownloadByte() const;
    bool IsDone() const;
    // The values below are final once IsDone() is true.
    bool IsError() const;
    const std::vector<uint8_t>& bytes() const;
    std::vector<uint8_t> TakeBytes();
    // Why it failed; empty on success.
    const std::string& Error() const;
    // The HTTP status of the reply, 0 when none arrived.
    long Status() const;
    // Asks the worker to stop; the download then ends as an error.
    void Cancel();
    // Blocks until done (tests, and callers that have nothing else to do).
    void Wait() const;
    // Blocks until done or `limit` passes; whether it is done.
    bool WaitFor(std::chrono::milliseconds limit) const;

private:
    struct State;
    static void Run(State& s, const std::function<void()>& beforeFailing);
    std::shared_ptr<State> s_;
    std::thread thread_;
    uint64_t jobId_ = 0;
};
