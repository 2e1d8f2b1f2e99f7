/*
 * Runs one GET on a worker thread and hands the outcome to the polling thread through a shared
 * state. The constructor gives Run to the pool or to a thread of its own. Run streams the body
 * into memory or the consumer, judges the reply, and ends through Finish, which sets the done flag
 * last. The getters test that flag and return empty values before it is set. The destructor
 * requests cancellation, then joins the thread, withdraws the queued job or waits for the running
 * one.
 */
#include "host/update/WiseDownload.h"

#include "engine/core/BackgroundWork.h"
#include "engine/core/Log.h"
#include "engine/http/HttpBlocking.h"
#include "host/update/DownloadPool.h"
#include "host/update/UpdateSettings.h"

using VeltoEngine::DownloadConsumer;

// Owned jointly by the download object and the worker's closure. Only the atomics may be touched
// from both sides while the worker runs; the plain result fields belong to the worker until done
// is set.
struct WiseDownload::State {
    std::string url;
    Options options;

    std::atomic<int64_t> downloadByte{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    // Written by the worker before `done` is set, read after.
    bool isError = false;
    std::string error;
    long status = 0;
    std::vector<uint8_t> bytes;

    mutable std::mutex mutex;
    mutable std::condition_variable cv;

    // The results are written before done is stored with release order, so a thread that reads
    // done as true with acquire order also sees them.
    void Finish(bool failed, std::string why) {
        isError = failed;
        error = std::move(why);
        engine::Log(engine::LogLevel::Debug, "IsDone:True IsError:" + std::string(failed ? "True" : "False") +
                                                 (failed ? " (" + error + ") " : " ") + url);
        {
            // Without the lock, done could change between a waiter's test and its going to sleep,
            // and the notification would be missed.
            std::lock_guard<std::mutex> lock(mutex);
            done.store(true, std::memory_order_release);
        }
        cv.notify_all();
    }
};

WiseDownload::WiseDownload(std::string u) : WiseDownload(std::move(u), Options{}) {}

WiseDownload::WiseDownload(std::string u, Options options) : url(std::move(u)), s_(std::make_shared<State>()) {
    // Copied from the member, since the parameter has already been moved from.
    s_->url = url;
    s_->options = std::move(options);
    VeltoEngine::DownloadPool* pool = s_->options.pool;
    if (pool) {
        // The job holds the state, not this object, so it never outlives it.
        jobId_ = pool->Post([s = s_, pool](bool cancelled) {
            // A job ended by the pool before it ran does not enter Run, so the consumer is dropped
            // and waiters are woken here.
            if (cancelled) {
                if (s->options.consumer) s->options.consumer->Abort();
                s->Finish(true, "cancelled");
                return;
            }
            Run(*s, [pool, &s] {
                if (s->options.pauseOnError) pool->SetPaused(true);
            });
        }, s_->options.queueFirst);
    } else {
        // Counted before the thread starts and released after Run has published its result, so
        // there is no gap in which the work goes uncounted.
        engine::BackgroundWork::Add(1);  // until its result is there to read
        thread_ = std::thread([s = s_] {
            Run(*s, {});
            engine::BackgroundWork::Add(-1);
        });
    }
}

WiseDownload::~WiseDownload() {
    // Set first; otherwise the join or wait below could last for the rest of the transfer.
    s_->cancel = true;
    if (thread_.joinable()) {
        thread_.join();
        return;
    }
    // A pool that is gone has ended all its jobs, so a done download never
    // touches its pool again.
    if (VeltoEngine::DownloadPool* pool = s_->options.pool; pool && !IsDone()) {
        // A withdrawn job will not reach its own Abort call, so that is made here. If it cannot be
        // withdrawn, a worker has it, and its end must be awaited.
        if (pool->Withdraw(jobId_)) {
            if (s_->options.consumer) s_->options.consumer->Abort();
            return;
        }
        Wait();
    }
}

int64_t WiseDownload::DownloadByte() const { return s_->downloadByte.load(std::memory_order_relaxed); }
bool WiseDownload::IsDone() const { return s_->done.load(std::memory_order_acquire); }
bool WiseDownload::IsError() const { return IsDone() && s_->isError; }
const std::vector<uint8_t>& WiseDownload::bytes() const {
    static const std::vector<uint8_t> none;
    return IsDone() ? s_->bytes : none;
}
// Moves the body out, so a second call, or bytes() afterwards, finds it empty. Before the download
// is done the body stays untouched.
std::vector<uint8_t> WiseDownload::TakeBytes() { return IsDone() ? std::move(s_->bytes) : std::vector<uint8_t>{}; }
const std::string& WiseDownload::Error() const {
    static const std::string none;
    return IsDone() ? s_->error : none;
}
long WiseDownload::Status() const { return IsDone() ? s_->status : 0; }
void WiseDownload::Cancel() { s_->cancel = true; }

void WiseDownload::Wait() const {
    std::unique_lock<std::mutex> lock(s_->mutex);
    // The predicate covers a download that finished before the wait began as well as spurious
    // wake-ups.
    s_->cv.wait(lock, [this] { return s_->done.load(std::memory_order_acquire); });
}

bool WiseDownload::WaitFor(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(s_->mutex);
    return s_->cv.wait_for(lock, limit, [this] { return s_->done.load(std::memory_order_acquire); });
}

// Each way out calls Finish once, either through fail or at the end; a path that skipped it would
// leave Wait blocked.
void WiseDownload::Run(State& s, const std::function<void()>& beforeFailing) {
    DownloadConsumer* consumer = s.options.consumer.get();
    // The order matters: partial output is dropped and the pool paused before Finish, because a
    // download that reads as done may be destroyed without regard to its pool.
    auto fail = [&](std::string why) {
        if (consumer) consumer->Abort();
        s.bytes.clear();
        if (beforeFailing) beforeFailing();
        s.Finish(true, std::move(why));
    };
    if (s.cancel) return fail("cancelled");

    const VeltoEngine::UpdateSettings settings = VeltoEngine::GetUpdateSettings();
    const uint64_t maxBytes = s.options.maxBytes ? s.options.maxBytes : settings.maxInMemoryBytes;
    engine::HttpRequest request = engine::HttpRequest::Get(s.url);
    request.redirectCheck = &VeltoEngine::CheckResourceRedirect;
    request.headers = s.options.headers;
    request.limits = s.options.limits;
    // A stall limit set by the caller is kept. Otherwise the settings apply: with 30, a transfer
    // below one byte per second for 30 seconds fails; with 0 nothing is added.
    if (!request.limits.lowSpeedSeconds && settings.stallSeconds > 0) {
        request.limits.lowSpeedBytesPerSecond = 1;
        request.limits.lowSpeedSeconds = settings.stallSeconds;
    }

    std::string why;
    // Stays empty when the reply names no length; the length checks are then skipped.
    std::optional<uint64_t> expected;
    request.onHead = [&](const engine::HttpResponse& head) {
        s.status = head.status;
        // An error page is never content; stop before its body.
        if (head.status < 200 || head.status >= 300) return false;
        expected = head.ContentLength();
        // Refused on the announced length, before memory is reserved for it. With a cap of
        // 536870912 bytes, a reply announcing 600000000 stops here. A consumer's body is not held
        // here, so the cap does not apply to it.
        if (!consumer && expected && *expected > maxBytes) {
            why = "reply of " + std::to_string(*expected) + " bytes is over the memory cap of " +
                  std::to_string(maxBytes);
            return false;
        }
        if (!consumer && expected) s.bytes.reserve(static_cast<size_t>(*expected));
        return consumer ? consumer->Begin(head, why) : true;
    };
    request.sink = [&](std::span<const uint8_t> chunk) {
        // Tested before the chunk is passed on: with 1000 expected and 900 received, a chunk of
        // 200 is refused whole.
        if (expected && uint64_t(s.downloadByte.load(std::memory_order_relaxed)) + chunk.size() > *expected) {
            why = "reply longer than its Content-Length";
            return false;
        }
        if (consumer) {
            if (!consumer->Write(chunk, why)) return false;
        } else {
            // Needed even after the check in onHead, since a reply without a Content-Length can
            // grow unannounced.
            if (s.bytes.size() + chunk.size() > maxBytes) {
                why = "reply over the memory cap of " + std::to_string(maxBytes) + " bytes";
                return false;
            }
            s.bytes.insert(s.bytes.end(), chunk.begin(), chunk.end());
        }
        s.downloadByte.fetch_add(static_cast<int64_t>(chunk.size()), std::memory_order_relaxed);
        return true;
    };

    // Blocks until the transfer ends, which keeps the locals that the callbacks hold by reference
    // alive.
    engine::HttpResponse reply = engine::HttpSendBlocking(std::move(request), &s.cancel);
    s.status = reply.status;
    const int64_t received = s.downloadByte.load();
    engine::Log(engine::LogLevel::Debug, "DownloadByte:" + std::to_string(received) + " length: " +
                                             (expected ? std::to_string(*expected) : std::string("unknown")) + " " +
                                             s.url);
    if (reply.cancelled) return fail("cancelled");
    // The status goes first: onHead itself stops an error page, and the caller should learn the
    // HTTP status rather than that the transfer was broken off.
    if (reply.status != 0 && !reply.Ok() && (reply.status < 200 || reply.status >= 300))
        return fail("HTTP " + std::to_string(reply.status));
    // A reason noted by the callbacks is more exact than the client's error for the stop they
    // caused.
    if (!why.empty()) return fail(why);
    if (!reply.error.empty()) return fail(reply.timedOut ? "timed out: " + reply.error : reply.error);
    if (!reply.Ok()) return fail("HTTP " + std::to_string(reply.status));
    // A redirect must not take the request somewhere the URL policy forbids.
    if (!reply.effectiveUrl.empty() && reply.effectiveUrl != s.url &&
        !VeltoEngine::CheckResourceUrl(reply.effectiveUrl, &why))
        return fail("redirected: " + why);
    if (expected && uint64_t(received) != *expected)
        return fail("reply ended after " + std::to_string(received) + " of " + std::to_string(*expected) + " bytes");
    // The consumer judges its result after the transfer checks have passed. When it returns false,
    // fail still calls Abort, so a consumer must accept Abort after Finish, and also without a
    // Begin.
    if (consumer && !consumer->Finish(why)) return fail(why);
    s.Finish(false, {});
}
