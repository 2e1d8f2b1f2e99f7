#pragma once
// The registry of running resumable downloads, one per save path: a second
// start for a save path that is already downloading shares its transfer
// (and its sink, where the new caller adds its callbacks). Finished requests
// are dropped every frame; when the registry's object goes (a scene load,
// quit) every request is cancelled and its temporary file closed, so no
// later request for the same file ever shares a writer with it.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/http/HttpClient.h"
#include "host/update/_DownloadHandler.h"

class DownlaodFile : public engine::Component {
public:
    // The live registry, made on a new object "Download" when there is none
    // (the object is not kept across scene loads).
    static DownlaodFile* Instance();
    // True when the last start found a transfer already running for its file.
    inline static bool isDowning = false;

    struct Request {
        std::string url;
        std::shared_ptr<_DownloadHandler> sink;
        engine::HttpHandle http;
        bool finished = false;
        bool restarted = false;
    };
    std::map<std::string, Request> listRequest;

    // The sink of the transfer for savePath (started now, or the running one).
    _DownloadHandler* StartDownload(const std::string& url, const std::string& savePath);

    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

private:
    void Send(const std::string& savePath, Request& request);
    void OnReply(const std::string& savePath, const std::shared_ptr<_DownloadHandler>& sink,
                 engine::HttpResponse& reply);
    void CancelAll();
    inline static engine::Ref<DownlaodFile> instance;
};
