/*
 * Drives NetWorkManager through protobuf posts, form requests and payment reports, checking both
 * the requests it sends and what it hands back. A typical test encodes a message, passes it to
 * LuaSend or StartTask, then steps engine frames until the handler has stored a reply. In a stored
 * reply, an empty optional means failure, while an empty byte vector is a success without a body.
 * The fixture's GameState carries accounts, tokens and orders from one request to the next within
 * a test. Two tests at the end do without the fixture: one for the time-out and one for the static
 * QueryUrl.
 */
#include "host/net/NetWorkManager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/http/FakeHttpTransport.h"
#include "engine/http/Http.h"
#include "engine/http/HttpClient.h"
#include "proto/login.pb.h"
#include "proto/shop.pb.h"
#include "tools/gameserver/GameServer.h"
#include "tools/gameserver/GameState.h"

namespace {

using Reply = std::optional<std::vector<uint8_t>>;

std::vector<uint8_t> Encode(const google::protobuf::Message& m) {
    const std::string s = m.SerializeAsString();
    return {s.begin(), s.end()};
}

// A parse failure marks the test as failed but does not stop it, so the caller carries on with
// whatever fields were read.
template <class T>
T Decode(const std::vector<uint8_t>& bytes) {
    T m;
    EXPECT_TRUE(m.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    return m;
}

// Replies as the handler saw them, in arrival order.
struct Replies {
    std::vector<Reply> got;
    // The handler holds a pointer to this object, so a Replies must not be moved, and must outlive
    // any request that can still call back.
    NetWorkManager::ReplyCallback Handler() {
        return [this](Reply r) { got.push_back(std::move(r)); };
    }
};

// Finds a field in a form body and returns its value as sent, without undoing percent escapes. For
// "orderId=7&status=1" and the key "status", the first pair ends at 9, the search goes on from 10,
// and "1" is returned. A missing key and an empty value both give an empty string.
std::string Field(const std::string& form, const std::string& key) {
    for (size_t at = 0; at <= form.size();) {
        // When no further '&' is found, min turns npos into the form's size; at then becomes size
        // + 1, which ends the loop.
        const size_t end = std::min(form.find('&', at), form.size());
        const std::string pair = form.substr(at, end - at);
        // Including the '=' in the comparison keeps a key from matching a longer one that starts
        // with the same letters.
        if (pair.rfind(key + "=", 0) == 0) return pair.substr(key.size() + 1);
        at = end + 1;
    }
    return {};
}

// The manager's requests go to the in-process fake, answered from the
// sample game server's own state: what is tested is what the manager sends
// and hands its callers, not the network (the time-out test below keeps a
// real server).
class NetWorkManagerTest : public ::testing::Test {
protected:
    NetWorkManagerTest() {
        fake.Post("/game/login", Answer(&tools::GameState::Login));
        fake.Post("/game/round", Answer(&tools::GameState::Round));
        fake.Post("/game/order", Answer(&tools::GameState::Order));
        fake.Post("/pay/report", [this](const engine::HttpRequest& q, Reply_& r) {
            const std::string form(q.body.begin(), q.body.end());
            // The comma runs Set first and the status assignment after it, and void() gives the
            // expression a type that a handler without a result can return.
            if (Field(form, "status") != "1") return r.Set("status must be 1", "text/plain"), void(r.status = 400);
            if (state.ReportPaid(Field(form, "orderId")) == tools::GameState::PayResult::UnknownOrder)
                return r.Set("unknown order", "text/plain"), void(r.status = 404);
            r.Set("ok", "text/plain");
        });
        net = NetWorkManager::Create();
    }
    ~NetWorkManagerTest() override {
        // Some tests end the manager themselves, hence the check. This body runs before the
        // members are destroyed, so the manager still has its engine and transport here.
        if (NetWorkManager::Instance()) net->Terminate();
    }

    using Reply_ = engine::FakeHttpTransport::Reply;
    // A protobuf route of the game server: the request parsed, the state's answer sent back.
    template <class Req, class Rep>
    engine::FakeHttpTransport::Handler Answer(Rep (tools::GameState::*method)(const Req&)) {
        // The handler keeps the fixture pointer and the member function pointer, so the routes
        // made this way work on one shared GameState and a token from the log-in is known to the
        // order route.
        return [this, method](const engine::HttpRequest& q, Reply_& r) {
            Req req;
            // A body that does not parse is answered with 400, which the failure test relies on
            // when it posts two stray bytes to the round route.
            if (!req.ParseFromArray(q.body.data(), static_cast<int>(q.body.size()))) {
                r.status = 400;
                return r.Set("the body is not a " + Req::descriptor()->full_name(), "text/plain");
            }
            r.Set((state.*method)(req).SerializeAsString(), "application/x-protobuf");
        };
    }

    // Steps frames of the engine clock until `done` holds; the fake answers
    // within a frame, so a few frames are plenty.
    ::testing::AssertionResult StepUntil(const std::function<bool()>& done, int frames = 10) {
        // The condition is tested before each step and once more after the last, so a reply that
        // arrives in the final frame still counts.
        for (int i = 0; i < frames; ++i) {
            if (done()) return ::testing::AssertionSuccess();
            fx.Step(1.0 / 60.0);
        }
        if (done()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not done after " << frames << " frames";
    }
    std::string Url(const std::string& path) { return engine::FakeHttpTransport::Url("/" + path); }

    game::LoginReply LogIn(const std::string& account) {
        game::LoginRequest req;
        req.set_account(account);
        Replies r;
        net->LuaSend("game.LoginRequest", Encode(req), r.Handler(), Url("game/login"));
        // The wait is an EXPECT because this function returns a value, which ASSERT does not
        // allow. If no reply came, at(0) below throws instead of reading past the end of the
        // vector.
        EXPECT_TRUE(StepUntil([&] { return !r.got.empty(); }));
        EXPECT_TRUE(r.got.at(0).has_value());
        return Decode<game::LoginReply>(*r.got.at(0));
    }
    size_t Requests(const std::string& path) { return fake.CountOf("/" + path); }

    tools::GameState state;
    velto_test::EngineFixture fx;
    // The transport is handed over as a unique_ptr, and the fixture keeps a reference for adding
    // routes and looking at requests. It is installed into fx.engine, so this member has to be
    // declared after fx.
    engine::FakeHttpTransport& fake =
        engine::HttpClient::UseTransport(fx.engine, std::make_unique<engine::FakeHttpTransport>());
    NetWorkManager* net = nullptr;
};

}  // namespace

TEST_F(NetWorkManagerTest, APostHandsTheReplyBytesToTheHandler) {
    const auto reply = LogIn("alice");
    EXPECT_EQ(reply.code(), game::RC_OK);
    EXPECT_EQ(reply.player().nickname(), "alice");
    EXPECT_EQ(reply.token().size(), 32u);
}

TEST_F(NetWorkManagerTest, PostsCarryTheProtobufHeadersAndBytesAsTheyStand) {
    // A handler that leaves the reply untouched gives a success with no bytes.
    fake.Post("/empty", [](const engine::HttpRequest&, Reply_&) {});
    const std::vector<uint8_t> body = {0, 1, 0, 0xff, 0};  // NUL bytes survive
    Replies r;
    net->LuaSend("ignored", body, r.Handler(), Url("empty"));
    ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); }));

    // A zero-byte success is an empty reply, not the failure call.
    ASSERT_TRUE(r.got[0].has_value());
    EXPECT_TRUE(r.got[0]->empty());
    const auto& seen = fake.Requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.headers.Get("Content-Type"), "application/x-protobuf");
    EXPECT_EQ(seen.headers.Get("Accept"), "*/*");
    // The expected string is built from iterators, so its five bytes are compared in full, without
    // stopping at the first NUL.
    EXPECT_EQ(seen.body, std::string(body.begin(), body.end()));
}

TEST_F(NetWorkManagerTest, FailuresCallTheHandlerWithNothing) {
    fake.Post("/game/broken", [](const engine::HttpRequest&, Reply_& r) { r.status = 500; });
    fake.Post("/game/down", [](const engine::HttpRequest&, Reply_& r) { r.error = "Could not connect to server"; });
    struct Case { const char* name; std::string url; };
    const std::vector<Case> cases = {
        {"server error", Url("game/broken")},
        {"body the server cannot read", Url("game/round")},
        {"no such route", Url("game/nothing")},
        {"nobody listening", Url("game/down")},
    };
    // The cases differ in where they fail: a 500 from the route, a 400 for an unreadable body, a
    // path with no route, and a transport error with no response at all. The caller sees the same
    // thing for each: one call with nothing in it, and a warning that names the address.
    for (const Case& c : cases) {
        engine::ScopedLogCapture log;
        Replies r;
        // In protobuf encoding a byte of 0xff says that more bytes follow, so these two form an
        // unfinished number and cannot be parsed as a message.
        net->LuaSend("x", {0xff, 0xff}, r.Handler(), c.url);
        ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); })) << c.name;
        EXPECT_EQ(r.got.size(), 1u) << c.name;
        EXPECT_FALSE(r.got[0].has_value()) << c.name;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "post to " + c.url + " failed")) << c.name;
    }
}

TEST_F(NetWorkManagerTest, PostsInFlightTogetherAllGetTheirOwnReply) {
    Replies r;
    for (const char* account : {"p1", "p2", "p3"}) {
        game::LoginRequest req;
        req.set_account(account);
        net->LuaSend("game.LoginRequest", Encode(req), r.Handler(), Url("game/login"));
    }
    ASSERT_TRUE(StepUntil([&] { return r.got.size() == 3; }));
    // The replies share one list and may arrive in any order, so the names are compared as a
    // multiset, which still notices one that is lost or doubled.
    std::multiset<std::string> names;
    for (const auto& g : r.got) names.insert(Decode<game::LoginReply>(g.value()).player().nickname());
    EXPECT_EQ(names, (std::multiset<std::string>{"p1", "p2", "p3"}));
}

TEST_F(NetWorkManagerTest, DoPostWaitsForItsCallerToStartIt) {
    Replies r;
    game::LoginRequest req;
    req.set_account("late");
    engine::Task task = net->DoPost(Url("game/login"), Encode(req), r.Handler());
    // Frames pass while the task is merely held, and no request may go out during them.
    fx.Step(0.1, 3);
    EXPECT_EQ(fake.Requests().size(), 0u);
    // Starting the task takes it over, so it is moved in and not used here afterwards.
    net->StartTask(std::move(task));
    ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); }));
    EXPECT_EQ(Decode<game::LoginReply>(r.got[0].value()).player().nickname(), "late");
}

TEST_F(NetWorkManagerTest, AThrowingHandlerIsLoggedAndTerminationDropsPendingReplies) {
    engine::ScopedLogCapture log;
    bool called = false;
    // The flag is set before the throw so that the wait can see the call. The exception has to be
    // caught on the manager's side: if it escaped from the frame step, the test would fail.
    net->LuaSend("x", {}, [&](Reply) { called = true; throw std::runtime_error("script broke"); }, Url("game/login"));
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "script broke"));

    // A held reply stays pending until Release, which leaves a request in flight when the manager
    // is terminated.
    fake.Post("/game/player", [](const engine::HttpRequest&, Reply_& r) { r.hold = true; });
    Replies r;
    net->LuaSend("x", {}, r.Handler(), Url("game/player"));
    // The request must have reached the transport before Terminate, or the test would cover an
    // unsent request instead of a pending reply.
    ASSERT_TRUE(StepUntil([&] { return Requests("game/player") == 1; }));
    net->Terminate();
    fake.Release();
    // The reply is released after Terminate, and these frames give it the chance to arrive, so an
    // empty list shows that it was dropped.
    fx.Step(0.1, 3);
    EXPECT_TRUE(r.got.empty());
}

TEST_F(NetWorkManagerTest, APaymentReportCreditsTheOrderAndFailuresAreLogged) {
    const auto login = LogIn("payer");
    game::OrderRequest order;
    order.set_token(login.token());
    order.set_product_id("coins_550");
    Replies r;
    net->LuaSend("game.OrderRequest", Encode(order), r.Handler(), Url("game/order"));
    ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); }));
    const auto placed = Decode<game::OrderReply>(r.got[0].value());
    ASSERT_EQ(placed.code(), game::RC_OK);

    {
        // SendPaySuccessMessage takes no handler, so its log line is what the test waits for.
        engine::ScopedLogCapture log;
        net->SendPaySuccessMessage(Url("pay/report"), placed.order_id());
        ASSERT_TRUE(StepUntil([&] { return log.Contains(engine::LogLevel::Info, "answered 200"); }));
    }
    EXPECT_EQ(Field(fake.Requests().back().body, "orderId"), placed.order_id());
    game::PlayerRequest who;
    who.set_token(login.token());
    // The balance is read straight from the server's state: the coins at log-in plus the 550 of
    // the ordered product.
    EXPECT_EQ(state.PlayerInfo(who).player().coins(), login.player().coins() + 550);

    fake.Post("/pay/down", [](const engine::HttpRequest&, Reply_& r) { r.error = "Could not connect to server"; });
    // The first address answers 404 because the order is unknown, the second fails without a
    // response, and both must be logged as errors.
    for (const std::string& url : {Url("pay/report"), Url("pay/down")}) {
        engine::ScopedLogCapture log;
        net->SendPaySuccessMessage(url, "no-such-order");
        ASSERT_TRUE(StepUntil([&] { return log.Contains(engine::LogLevel::Error, "form request to " + url + " failed"); }))
            << url;
        EXPECT_FALSE(log.Contains("unknown order")) << "the reply body stays out of the log";
    }
}

TEST_F(NetWorkManagerTest, FormRequestsSendTheFieldsInOrder) {
    fake.Post("/form", [](const engine::HttpRequest&, Reply_& r) { r.Set("posted", "text/plain"); });
    fake.Get("/query", [](const engine::HttpRequest& q, Reply_& r) { r.Set(q.url, "text/plain"); });
    std::vector<std::optional<std::string>> texts;
    auto keep = [&](std::optional<std::string> t) { texts.push_back(std::move(t)); };
    // The true sends the fields as a POST body; the false in the next call puts them into the
    // address of a GET.
    net->StartTask(net->FormRequest(Url("form"), NetWorkManager::FormFields{{"z", "1"}, {"a", "x&y"}}, true, keep));
    net->StartTask(net->FormRequest(Url("query"), NetWorkManager::FormFields{{"a b", "c/d"}, {"k", "é"}}, false, keep));
    ASSERT_TRUE(StepUntil([&] { return texts.size() == 2; }));
    std::multiset<std::string> got;
    for (const auto& t : texts) got.insert(t.value());
    // The query is escaped byte by byte: the space becomes %20, the slash %2F, and the accented
    // letter its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(got, (std::multiset<std::string>{"posted", Url("query") + "?a%20b=c%2Fd&k=%C3%A9"}));
    const auto& form = fake.Requests().at(0);
    EXPECT_EQ(form.path, "/form");
    EXPECT_EQ(form.headers.Get("Content-Type"), "application/x-www-form-urlencoded");
    // The field z stays ahead of a, so the fields are not sorted, and the '&' inside a value
    // becomes %26 so that it cannot be read as a separator.
    EXPECT_EQ(form.body, "z=1&a=x%26y");
}

// The network is the point here: a real server that never answers, and
// the client's own time-out ending the request.
TEST(NetWorkManagerTimeOut, AHungServerEndsInTheFailureCallAfterTheTimeOut) {
    tools::GameServer game;
    ASSERT_TRUE(game.Start());
    velto_test::EngineFixture fx;
    NetWorkManager* net = NetWorkManager::Create();
    game.InjectFault("/game/login", {.status = 200, .delay = std::chrono::seconds(30)});
    engine::HttpLimits limits;
    // The limit is set before the request is sent. It lies far below both the 10 s the loop allows
    // and the 30 s the server waits, so slow machines have room without blurring the result.
    limits.timeoutSeconds = 0.3;
    net->SetRequestLimits(limits);
    Replies r;
    net->LuaSend("x", {}, r.Handler(), game.url() + "game/login");
    // The server holds the reply for 30 s: an answer well before that is the time-out's.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (r.got.empty() && std::chrono::steady_clock::now() < deadline) {
        engine::Http().WaitForActivity(5);
        fx.Step(1.0 / 60.0);
    }
    ASSERT_FALSE(r.got.empty()) << "no failure call within 10 s of a 0.3 s time-out";
    EXPECT_FALSE(r.got[0].has_value());
    // No fixture does this here, and it has to happen before the replies, the engine and the
    // server go out of scope.
    net->Terminate();
}

TEST(NetWorkManagerQuery, QueryUrlEscapesKeysAndValues) {
    using F = NetWorkManager::FormFields;
    EXPECT_EQ(NetWorkManager::QueryUrl("http://h/p", std::nullopt), "http://h/p");
    // No field list leaves the address as it is, but an empty list still adds the question mark.
    EXPECT_EQ(NetWorkManager::QueryUrl("http://h/p", F{}), "http://h/p?");
    EXPECT_EQ(NetWorkManager::QueryUrl("http://h/p", F{{"a", "1"}, {"b c", "d&e=f"}}), "http://h/p?a=1&b%20c=d%26e%3Df");
}
