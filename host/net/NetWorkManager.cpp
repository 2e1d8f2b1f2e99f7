/*
 * Sends HTTP posts and form requests as coroutine tasks and reports the outcome to a callback: the
 * reply on success, an empty optional on failure. LuaSend and SendPaySuccessMessage start their
 * task themselves, while DoPost and FormRequest return it to the caller. Both routes end in the
 * free coroutines PostTask and FormTask, which get the arguments and the current _requestLimits by
 * value and never touch the manager.
 */
#include "host/net/NetWorkManager.h"

#include <exception>

#include "engine/http/HttpClient.h"
#include "engine/http/HttpUrl.h"
#include "host/base/DebugInfo.h"

using VeltoEngine::DebugInfo;
using VeltoEngine::LogLevel;

namespace {

// Why a request failed, for the log (never the reply body: it may be large
// or carry the player's data).
std::string FailureText(const engine::HttpResponse& reply) {
    // An error text takes precedence; without one the status code is the only explanation left.
    if (!reply.error.empty()) return reply.error;
    return "HTTP status " + std::to_string(reply.status);
}

// Handlers come from scripts; one that throws must not end the task that
// called it with an unexplained error.
template <class F, class V>
void Tell(const F& handler, V&& value, const std::string& url) {
    // A handler is optional: SendPaySuccessMessage passes none, and the outcome then shows only in
    // the log.
    if (!handler) return;
    try {
        handler(std::forward<V>(value));
    } catch (const std::exception& e) {
        DebugInfo::Log("NetWorkManager: the reply handler for " + url + " failed: " + e.what(), LogLevel::Error);
    }
}

// Free of the manager, so a task started by whoever took it from DoPost
// outlives nothing it refers to.
engine::Task PostTask(std::string url, std::vector<uint8_t> postData, engine::HttpLimits limits,
                      NetWorkManager::ReplyCallback callback) {
    // url is copied because the code after the wait still needs it; the parameters are values so
    // that they live in the coroutine across the suspension.
    engine::HttpResponse reply =
        co_await engine::Http().Post(url, std::move(postData), NetWorkManager::ProtobufHeaders(), limits);
    if (reply.Ok()) {
        // A successful reply with an empty body still gives a set optional, so handlers can tell
        // it from a failure.
        Tell(callback, std::optional<std::vector<uint8_t>>(std::move(reply.body)), url);
    } else {
        DebugInfo::Log("NetWorkManager: post to " + url + " failed: " + FailureText(reply), LogLevel::Warining);
        Tell(callback, std::optional<std::vector<uint8_t>>(), url);
    }
}

engine::Task FormTask(std::string url, std::optional<NetWorkManager::FormFields> fields, bool post,
                      engine::HttpLimits limits, NetWorkManager::TextCallback handler) {
    // A post without fields sends an empty form. For a get the fields go into a copy of url, so
    // the log lines below show the address without them.
    engine::HttpRequest request =
        post ? engine::HttpRequest::PostForm(url, fields.value_or(NetWorkManager::FormFields{}))
             : engine::HttpRequest::Get(NetWorkManager::QueryUrl(url, fields));
    request.limits = limits;
    engine::HttpResponse reply = co_await engine::Http().Start(std::move(request));
    if (reply.Ok()) {
        DebugInfo::Log("NetWorkManager: " + url + " answered " + std::to_string(reply.status) + " with " +
                        std::to_string(reply.body.size()) + " bytes", LogLevel::Normal);
        Tell(handler, std::optional<std::string>(reply.Text()), url);
    } else {
        DebugInfo::Log("NetWorkManager: form request to " + url + " failed: " + FailureText(reply), LogLevel::Error);
        Tell(handler, std::optional<std::string>(), url);
    }
}

}  // namespace

engine::HttpHeaders NetWorkManager::ProtobufHeaders() {
    return {{"Content-Type", "application/x-protobuf"}, {"Accept", "*/*"}};
}

void NetWorkManager::LuaSend(const std::string& /*msgName*/, std::vector<uint8_t> buffer, ReplyCallback func,
                             const std::string& url) {
    StartTask(DoPost(url, std::move(buffer), std::move(func)));
}

engine::Task NetWorkManager::DoPost(std::string url, std::vector<uint8_t> postData, ReplyCallback callback) {
    // The limits are copied at this call, so changing _requestLimits later does not affect this
    // task.
    return PostTask(std::move(url), std::move(postData), _requestLimits, std::move(callback));
}

void NetWorkManager::SendPaySuccessMessage(const std::string& url, const std::string& orderId) {
    FormFields fields = {{"orderId", orderId}, {"out_trade_no", "test_order"}, {"status", "1"}};
    StartTask(FormRequest(url, std::move(fields), true, nullptr));
}

void NetWorkManager::SendCallBack(const std::vector<uint8_t>& /*bytes*/) {}

engine::Task NetWorkManager::FormRequest(std::string url, std::optional<FormFields> fields, bool post,
                                         TextCallback handler) {
    return FormTask(std::move(url), std::move(fields), post, _requestLimits, std::move(handler));
}

std::string NetWorkManager::QueryUrl(std::string url, const std::optional<FormFields>& fields) {
    // Absent fields leave the address alone, while an empty list still adds the "?". The address
    // must come without a query: "list" with page = 2 becomes "list?page=2".
    if (!fields) return url;
    url += '?';
    url += engine::EncodeForm(*fields);
    return url;
}

void NetWorkManager::OnTerminate() { StopAllTasks(); }
