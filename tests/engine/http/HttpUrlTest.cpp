/*
 * Pins down the text handling of the HTTP layer: splitting and escaping URLs, encoding forms,
 * looking up headers and reading range and length headers. No server or engine runs here; literals
 * go in and the results are compared directly. Tables carry the cases for loopback hosts and
 * Content-Range, and the failing input is printed with the mismatch. The response test builds on
 * the header container, changing one header or the status at a time to see which of them decides
 * the answer.
 */
#include "engine/http/HttpUrl.h"

#include <gtest/gtest.h>

#include "engine/http/HttpHeaders.h"
#include "engine/http/HttpResponse.h"

using namespace engine;

TEST(HttpUrl, LoopbackHosts) {
    struct Case { const char* url; bool loopback; };
    const Case cases[] = {
        {"http://127.0.0.1:8080/x", true},
        {"http://127.255.3.4/", true},
        {"https://localhost/a", true},
        {"http://LocalHost:1/", true},
        {"http://[::1]:8080/", true},
        {"http://127.1/", true},  // numeric shorthand for 127.0.0.1
        {"http://128.0.0.1/", false},
        {"http://10.0.0.1/", false},
        {"http://[::2]/", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"https://example.com/?h=127.0.0.1", false},
        {"http://user@127.0.0.1@example.com/", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;
    EXPECT_EQ(UrlScheme("HTTPS://Example.com/"), "https");
    // The brackets of an IPv6 literal and the port are not part of the host.
    EXPECT_EQ(UrlHost("http://[::1]:80/"), "::1");
}

TEST(HttpUrl, EscapeAndForm) {
    // The slash is escaped too, so this suits a single component, not a whole URL. A space becomes
    // %20, not a plus sign.
    EXPECT_EQ(UrlEscape("a b&c=d/~._-"), "a%20b%26c%3Dd%2F~._-");
    // One character of three UTF-8 bytes: escaping works byte by byte, with upper-case hex digits.
    EXPECT_EQ(UrlEscape("\xe4\xb8\xad"), "%E4%B8%AD");
    EXPECT_EQ(EncodeForm({{"orderId", "7"}, {"out_trade_no", "test_order"}, {"status", "1"}}),
              "orderId=7&out_trade_no=test_order&status=1");
    EXPECT_EQ(EncodeForm({}), "");
    EXPECT_EQ(EncodeForm({{"k", ""}}), "k=");
}

TEST(HttpHeaders, LookupIgnoresCase) {
    HttpHeaders h;
    h.Add("Content-Length", "10");
    h.Add("Set-Cookie", "a");
    h.Add("set-cookie", "b");
    EXPECT_EQ(h.Get("content-length"), "10");
    // Two entries share this name; Get returns the one added first.
    EXPECT_EQ(h.Get("SET-COOKIE"), "a");
    EXPECT_EQ(h.Get("ETag", "none"), "none");
    h.Set("SET-cookie", "c");
    // Set replaced both cookie entries with one, so three entries became two.
    EXPECT_EQ(h.size(), 2u);
    EXPECT_EQ(h.Get("set-cookie"), "c");
    h.Remove("CONTENT-LENGTH");
    EXPECT_FALSE(h.Has("Content-Length"));
}

TEST(HttpResponse, ContentRangeAndLength) {
    struct Case { const char* value; std::optional<ContentRange> want; };
    // Both ends are inclusive, so the last byte must be below the total: 0-99 fits in 1000, but
    // 0-100 does not fit in 100. A total of * is accepted as unknown.
    const Case cases[] = {
        {"bytes 0-99/1000", ContentRange{0, 99, 1000}},
        {"bytes 1000-5999/6000", ContentRange{1000, 5999, 6000}},
        {"BYTES 5-5/*", ContentRange{5, 5, std::nullopt}},
        {"bytes */1000", std::nullopt},
        {"bytes 10-5/100", std::nullopt},
        {"bytes 0-100/100", std::nullopt},  // last byte past the total
        {"bytes 0-99", std::nullopt},
        {"items 0-9/10", std::nullopt},
        {"bytes -1-9/10", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseContentRange(c.value), c.want) << c.value;

    HttpResponse r;
    r.status = 206;
    r.headers.Add("content-range", "bytes 100-199/200");
    r.headers.Add("CONTENT-LENGTH", " 100 ");
    // True needs status 206 and a Content-Range that starts at the offset asked for, here 100.
    EXPECT_TRUE(r.RangeHonoured(100));
    EXPECT_FALSE(r.RangeHonoured(0));
    EXPECT_EQ(r.ContentLength(), 100u);
    r.headers.Set("Content-Length", "12x");
    // Trailing junk voids the whole value; it is not read as 12.
    EXPECT_FALSE(r.ContentLength());
    r.status = 200;
    // The Content-Range header is still there, but a 200 carries the full body, so the range does
    // not count as honoured.
    EXPECT_FALSE(r.RangeHonoured(100));
}
