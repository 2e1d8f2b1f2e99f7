/*
 * Keeps one resumable transfer per save path and streams each reply into that path's sink.
 * StartDownload enters a request in the map, Send ties the sink to the HTTP callbacks, and OnReply
 * settles the result or sends once more. A settled request is only marked finished; Update erases
 * it on its next pass.
 */
#include "host/update/DownlaodFile.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

DownlaodFile* DownlaodFile::Instance() {
    if (DownlaodFile* live = instance.get()) return live;
    auto* obj = engine::CurrentWorld().CreateObject("Download");
    instance = obj->AddComponent<DownlaodFile>()->RefAs<DownlaodFile>();
    return instance.get();
}

_DownloadHandler* DownlaodFile::StartDownload(const std::string& url, const std::string& savePath) {
    // A finished entry that Update has not erased yet counts as absent: it is replaced with a new
    // request and a new sink.
    auto it = listRequest.find(savePath);
    if (it != listRequest.end() && !it->second.finished) {
        isDowning = true;
        return it->second.sink.get();
    }
    isDowning = false;
    Request request;
    request.url = url;
    request.sink = std::make_shared<_DownloadHandler>(savePath);
    auto [slot, _] = listRequest.insert_or_assign(savePath, std::move(request));
    Send(savePath, slot->second);
    return slot->second.sink.get();
}

void DownlaodFile::Send(const std::string& savePath, Request& request) {
    std::shared_ptr<_DownloadHandler> sink = request.sink;
    auto http = engine::HttpRequest::Download(
        request.url, [sink](std::span<const uint8_t> data) { return sink->ReceiveData(data); }, sink->RangeStart(),
        sink->IfRange());
    http.onHead = [sink](const engine::HttpResponse& head) { return sink->ReceiveHead(head); };
    engine::Ref<DownlaodFile> self = RefAs<DownlaodFile>();
    // The reply reaches the sink it was sent for, whatever else the
    // registry holds by then.
    request.http = engine::Http().Send(std::move(http), [self, savePath, sink](engine::HttpResponse& reply) {
        if (DownlaodFile* me = self.get()) me->OnReply(savePath, sink, reply);
        else sink->Fail("the download was cancelled");
    });
}

void DownlaodFile::OnReply(const std::string& savePath, const std::shared_ptr<_DownloadHandler>& sink,
                           engine::HttpResponse& reply) {
    auto it = listRequest.find(savePath);
    // The sink, not the path, tells whose reply this is. If a newer request has taken the path,
    // the old sink is still settled but the newer entry is left alone.
    Request* request = (it != listRequest.end() && it->second.sink == sink) ? &it->second : nullptr;
    if (sink->CompleteContent(reply) || !sink->Restart()) {
        if (request) request->finished = true;
        return;
    }
    // The partial file was dropped: ask once more for the whole file.
    if (request && !request->restarted) {
        // Allows one restart per request; a second reply that ends here goes on to Fail.
        request->restarted = true;
        Send(savePath, *request);
        return;
    }
    sink->Fail("the server does not resume this file");
    if (request) request->finished = true;
}

void DownlaodFile::Update() {
    for (auto it = listRequest.begin(); it != listRequest.end();) {
        if (it->second.finished) it = listRequest.erase(it);
        else ++it;
    }
}

void DownlaodFile::CancelAll() {
    // Cancelled requests send no reply; their sinks still end once.
    auto requests = std::move(listRequest);
    // The loop works on the moved-out map, so a listener that starts a new download from Fail adds
    // to the empty registry and does not disturb the iteration.
    listRequest.clear();
    for (auto& [path, request] : requests) {
        request.http.Cancel();
        request.sink->Fail("cancelled");
    }
}

void DownlaodFile::OnDestroy() { CancelAll(); }
void DownlaodFile::OnApplicationQuit() { CancelAll(); }
