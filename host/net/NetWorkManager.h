#pragma once
// Game-server traffic for the scripts: request bytes the scripts encoded are
// posted over HTTP as they stand, and the reply bytes come back to a
// handler; plus the payment report, a web form.
//
// Every request is its own frame task on this manager's object, so several
// may be in flight; replies arrive in the order they finish. The host adds
// no retry: that belongs to the scripts. A hung server cannot keep a handler
// waiting forever, because the engine's HTTP client ends every request
// after its time-outs (HttpSettings, or RequestLimits here).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "engine/http/HttpRequest.h"
#include "host/base/StageAllSceneSingleton.h"

class NetWorkManager : public VeltoEngine::StageAllSceneSingleton<NetWorkManager> {
public:
    // Told the reply's bytes (possibly none: an empty reply is still a
    // success), or nothing at all when the request failed, HTTP error
    // statuses included. An empty handler is skipped.
    using ReplyCallback = std::function<void(std::optional<std::vector<uint8_t>> reply)>;
    // Told the reply text, or nothing when the request failed.
    using TextCallback = std::function<void(std::optional<std::string> reply)>;
    using FormFields = std::vector<std::pair<std::string, std::string>>;

    // Posts buffer to url with the protobuf content type (msgName is only
    // for the caller's own bookkeeping) and calls func with the reply.
    virtual void LuaSend(const std::string& msgName, std::vector<uint8_t> buffer, ReplyCallback func,
                         const std::string& url);
    // The same post as a frame task that has not started; the caller starts it.
    virtual engine::Task DoPost(std::string url, std::vector<uint8_t> postData, ReplyCallback callback);
    // Reports a paid order to url as the form orderId, out_trade_no, status.
    // The outcome is logged; nobody else is told.
    virtual void SendPaySuccessMessage(const std::string& url, const std::string& orderId);
    // Kept for scripts that call it: the manager holds no reply handler.
    virtual void SendCallBack(const std::vector<uint8_t>& bytes);

    // A form request as a frame task that has not started. POST sends the
    // fields as a web form, in order; GET appends them as a query (see
    // QueryUrl). A 2xx reply's text goes to handler; a transport error or
    // any other status is logged at the error level and handler gets nothing.
    virtual engine::Task FormRequest(std::string url, std::optional<FormFields> fields, bool post,
                                     TextCallback handler);
    // url + "?" + k=v pairs joined by "&", keys and values URL-escaped; an
    // empty list gives a trailing "?", no list leaves url as it is.
    static std::string QueryUrl(std::string url, const std::optional<FormFields>& fields);

    // The headers of every protobuf post.
    static engine::HttpHeaders ProtobufHeaders();

    // Limits of the requests started from now on; unset fields take the
    // engine's defaults.
    const engine::HttpLimits& RequestLimits() const { return _requestLimits; }
    void SetRequestLimits(const engine::HttpLimits& limits) { _requestLimits = limits; }

    // Requests still in flight end without calling their handlers.
    void OnTerminate() override;

private:
    engine::HttpLimits _requestLimits;
};
