/*
 * Runs one HTTP request through a libcurl easy handle and gathers the outcome in response_.
 * Prepare checks the request and sets the options; while libcurl drives the handle, the static
 * callbacks recover the object from their user pointer. Header lines fill response_ one block at a
 * time, the first body bytes trigger BeginBody, and Write then routes data to the sink or the
 * body. A handler or limit that stops the transfer leaves its reason in abortReason_, which Finish
 * combines with libcurl's result code to set the reply's error. Finish needs a handle that Prepare
 * has built.
 */
#include "engine/http/HttpTransfer.h"

#include <algorithm>
#include <cmath>

#include "engine/http/HttpSettings.h"
#include "engine/http/HttpUrl.h"

namespace engine::detail {
namespace {

// The receive buffer of each transfer.
constexpr long kReceiveBuffer = 204800;

// Allows printable ASCII without spaces or separators. Because colon, CR and LF are refused, a
// name cannot break into a second header once it is joined with its value.
bool IsToken(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (c <= 32 || c >= 127) return false;
        if (std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

// Tab is the one control character let through, and bytes from 128 up pass as well. CR or LF would
// end the header line early and start another.
bool IsFieldValue(std::string_view s) {
    for (unsigned char c : s)
        if ((c < 32 && c != '\t') || c == 127) return false;
    return true;
}

// The negated test sends NaN to 0 along with zero and negative values. The cap keeps the result
// within a 32-bit long; 3600 seconds gives 3600000.
long Millis(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<long>(std::min(seconds * 1000.0, 2.0e9));
}

std::string_view TrimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

}  // namespace

HttpTransfer::HttpTransfer(HttpRequest request) : request_(std::move(request)) {}

HttpTransfer::~HttpTransfer() {
    // The handle goes first, because it still refers to headerList_, which libcurl does not copy.
    // Either pointer is null when Prepare stopped early.
    if (easy_) curl_easy_cleanup(easy_);
    if (headerList_) curl_slist_free_all(headerList_);
}

void HttpTransfer::Refuse(std::string why) {
    response_.error = std::move(why);
    response_.curlCode = 0;
}

// Returns the first problem found and needs no handle. Methods are compared exactly, so "get" is
// unsupported.
std::string RequestProblem(const HttpRequest& r) {
    if (r.url.empty()) return "empty URL";
    for (unsigned char c : r.url)
        if (c < 32 || c == 127) return "URL holds a control character";
    if (r.method != "GET" && r.method != "POST" && r.method != "HEAD")
        return "unsupported HTTP method \"" + r.method + "\"";
    for (const auto& [name, value] : r.headers) {
        if (!IsToken(name)) return "invalid header name \"" + name + "\"";
        if (!IsFieldValue(value)) return "invalid value for header \"" + name + "\"";
    }
    if (!IsFieldValue(r.ifRange)) return "invalid If-Range value";
    return {};
}

bool HttpTransfer::Prepare() {
    EnsureCurlInitialised();
    // One copy serves the whole setup, so the values belong together even if another thread
    // changes the settings meanwhile.
    const HttpSettings settings = GetHttpSettings();
    const auto& r = request_;

    if (std::string why = RequestProblem(r); !why.empty()) return Refuse(std::move(why)), false;

    easy_ = curl_easy_init();
    if (!easy_) return Refuse("cannot create a libcurl handle"), false;
    CURL* e = easy_;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // Stops libcurl from using signals for time-outs, which would disturb a process with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects get the same limit as the first URL, so a reply cannot lead the transfer to a
    // file: address.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A server on this machine is reached directly, whatever proxy the
    // environment names.
    if (IsLoopbackUrl(r.url)) curl_easy_setopt(e, CURLOPT_PROXY, "");
    // Verification is never turned off; a self-hosted server brings its CA.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings.caFile.c_str());
    if (!settings.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    // libcurl writes here while the handle lives, so the buffer is a member and not a local.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);

    const HttpLimits& l = r.limits;
    // A limit given in the request wins over the process setting, even when it is 0.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(l.timeoutSeconds.value_or(settings.timeoutSeconds)));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     Millis(l.connectTimeoutSeconds.value_or(settings.connectTimeoutSeconds)));
    const long lowBytes = l.lowSpeedBytesPerSecond.value_or(settings.lowSpeedBytesPerSecond);
    const long lowSecs = l.lowSpeedSeconds.value_or(settings.lowSpeedSeconds);
    // Either value at 0 leaves the check off.
    if (lowBytes > 0 && lowSecs > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, lowBytes);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, lowSecs);
    }

    for (const auto& [name, value] : r.headers)
        headerList_ = curl_slist_append(headerList_, (name + ": " + value).c_str());
    // No "Expect: 100-continue" round trip before a POST body.
    headerList_ = curl_slist_append(headerList_, "Expect:");
    // A start of 500 gives "500-": from byte 500 to the end. If-Range has a meaning only together
    // with a range, so it is added only here.
    if (r.rangeStart) {
        const std::string range = std::to_string(*r.rangeStart) + "-";
        curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());  // libcurl copies it
        if (!r.ifRange.empty()) headerList_ = curl_slist_append(headerList_, ("If-Range: " + r.ifRange).c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList_);

    if (r.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        // libcurl keeps this pointer instead of copying the bytes, so request_.body must not
        // change until the transfer ends. An empty vector's data() may be null, hence the literal.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.empty() ? "" : reinterpret_cast<const char*>(r.body.data()));
    } else if (r.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    }

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    // The callbacks hold this address, so the object must stay where it is while the handle is in
    // use.
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress callback only with this at 0. That callback lets a cancel take
    // effect while no data arrives.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    return true;
}

bool HttpTransfer::CancelWanted() const {
    return cancelRequested || (cancelFlag && cancelFlag->load(std::memory_order_relaxed));
}

// Returning a count other than len makes libcurl abort the transfer.
size_t HttpTransfer::OnHeader(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    const size_t len = size * n;
    if (t->bodyBegun_) return len;  // trailers
    std::string_view line(data, len);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        // A new reply (after a redirect or an interim 1xx): only the final one counts.
        t->response_.headers.Clear();
        t->blockStatus_ = 0;
        t->blockLocation_.clear();
        const size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            long status = 0;
            // Reads at most three digits after the first space: "HTTP/1.1 302 Found" gives 302.
            for (size_t i = sp + 1; i < line.size() && i < sp + 4 && line[i] >= '0' && line[i] <= '9'; ++i)
                status = status * 10 + (line[i] - '0');
            t->blockStatus_ = status;
        }
        return len;
    }
    if (TrimLine(line).empty()) {
        // The end of a header block: a redirect is checked here, before
        // libcurl sends the redirected request.
        if (!t->RedirectAllowed()) return 0;
        return len;
    }
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // Folded continuation of the previous field.
        return len;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return len;  // the blank line ending a block
    std::string_view name = TrimLine(line.substr(0, colon));
    std::string_view value = TrimLine(line.substr(colon + 1));
    if (!name.empty()) t->response_.headers.Add(std::string(name), std::string(value));
    // The comparison ignores case. Testing the size first keeps out longer names that merely start
    // with "location" and keeps the read inside the view.
    if (name.size() == 8 && curl_strnequal(name.data(), "location", 8)) t->blockLocation_ = std::string(value);
    return len;
}

bool HttpTransfer::RedirectAllowed() {
    if (!request_.redirectCheck || blockStatus_ < 300 || blockStatus_ >= 400 || blockLocation_.empty()) return true;
    // The target as libcurl would follow it: relative to the current URL.
    std::string target = blockLocation_;
    // This string belongs to the handle and is not freed here, unlike `resolved`.
    char* current = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &current);
    if (CURLU* u = curl_url()) {
        char* resolved = nullptr;
        if (current && curl_url_set(u, CURLUPART_URL, current, 0) == CURLUE_OK &&
            curl_url_set(u, CURLUPART_URL, blockLocation_.c_str(), 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_URL, &resolved, 0) == CURLUE_OK && resolved)
            target = resolved;
        curl_free(resolved);
        curl_url_cleanup(u);
    }
    std::string why;
    if (request_.redirectCheck(target, &why)) return true;
    abortReason_ = why.empty() ? "redirect to " + target + " refused" : why;
    response_.refused = true;
    return false;
}

bool HttpTransfer::BeginBody() {
    // Set before the handler runs, so a handler that throws is not called a second time from
    // Finish. From here on OnHeader ignores further lines.
    bodyBegun_ = true;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = status;
    // Without a usable Content-Length total_ stays -1, meaning unknown.
    if (auto len = response_.ContentLength()) total_ = static_cast<int64_t>(*len);
    // The sink gets only the data of a 2xx reply, so an error page never ends up in a download.
    toSink_ = request_.sink && status >= 200 && status < 300;
    if (request_.onHead && !request_.onHead(response_)) {
        abortReason_ = "aborted by the head handler";
        return false;
    }
    return true;
}

size_t HttpTransfer::OnWrite(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<HttpTransfer*>(self);
    // No exception may cross libcurl's C frames: a throwing handler stops
    // the transfer and its message becomes the error.
    try {
        return t->Write(data, size * n);
    } catch (const std::exception& e) {
        t->abortReason_ = std::string("handler failed: ") + e.what();
    } catch (...) {
        t->abortReason_ = "handler failed";
    }
    return 0;
}

size_t HttpTransfer::Write(const char* data, size_t len) {
    if (CancelWanted()) return 0;
    if (!bodyBegun_ && !BeginBody()) return 0;
    // Here 0 equals the length given, so libcurl does not take it for a failure.
    if (len == 0) return 0;
    auto& resp = response_;
    resp.received += len;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (toSink_) {
        if (!request_.sink(std::span<const uint8_t>(bytes, len))) {
            abortReason_ = "aborted by the sink";
            return 0;
        }
    } else if (request_.sink) {
        // The inner min keeps the unsigned subtraction from wrapping. With 60000 bytes kept, 5536
        // fit, so a chunk of 8000 adds 5536; the rest is dropped but still counted in `received`,
        // and the transfer goes on.
        const size_t room = kErrorBodyKeep - std::min(kErrorBodyKeep, resp.body.size());
        resp.body.insert(resp.body.end(), bytes, bytes + std::min(room, len));
    } else {
        const uint64_t max = request_.maxBodyBytes;
        // A maximum of 0 means no limit. The test comes before the insert, so the body never grows
        // past the maximum.
        if (max && resp.body.size() + len > max) {
            abortReason_ = "reply body larger than " + std::to_string(max) + " bytes";
            return 0;
        }
        resp.body.insert(resp.body.end(), bytes, bytes + len);
    }
    if (request_.onProgress) request_.onProgress(resp.received, total_);
    return len;
}

int HttpTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero result ends the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<HttpTransfer*>(self)->CancelWanted() ? 1 : 0;
}

void HttpTransfer::Finish(CURLcode code) {
    // A reply without body bytes, such as one to HEAD, never reached Write, so the head handler
    // gets its turn here. Its refusal is given the code that a refusal in Write would produce.
    if (code == CURLE_OK && !bodyBegun_) {
        bool go = false;
        try {
            go = BeginBody();
        } catch (const std::exception& e) {
            abortReason_ = std::string("handler failed: ") + e.what();
        }
        if (!go) code = CURLE_WRITE_ERROR;
    }
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.status = status;
    char* url = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) response_.effectiveUrl = url;
    if (code == CURLE_OK) return;

    response_.curlCode = code;
    // The code is tested as well, so a cancel that arrives after a connection failure does not
    // hide the real error.
    if (CancelWanted() && (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_WRITE_ERROR)) {
        response_.cancelled = true;
        response_.error = "cancelled";
    } else if (!abortReason_.empty()) {
        response_.error = abortReason_;
    } else {
        // libcurl may leave the buffer empty; its general text for the code then stands in.
        response_.error = errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
        response_.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    }
}

void HttpTransfer::FinishCancelled() {
    // There is no handle if Prepare refused the request or never ran. Otherwise the status of a
    // reply that had already arrived is kept.
    if (easy_) {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        response_.status = status;
    }
    response_.cancelled = true;
    response_.error = "cancelled";
    response_.curlCode = CURLE_ABORTED_BY_CALLBACK;
}

}  // namespace engine::detail
