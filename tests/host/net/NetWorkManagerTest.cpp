#include "host/net/NetWorkManager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "proto/login.pb.h"
#include "proto/shop.pb.h"
#include "support/TestHttpServer.h"
#include "tools/gameserver/GameServer.h"

namespace {

using Reply = std::optional<std::vector<uint8_t>>;

std::vector<uint8_t> Encode(const google::protobuf::Message& m) {
    const std::string s = m.SerializeAsString();
    return {s.begin(), s.end()};
}

template <class T>
T Decode(const std::vector<uint8_t>& bytes) {
    T m;
    EXPECT_TRUE(m.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    return m;
}

// Replies as the handler saw them, in arrival order.
struct Replies {
    std::vector<Reply> got;
    NetWorkManager::ReplyCallback Handler() {
        return [this](Reply r) { got.push_back(std::move(r)); };
    }
};

class NetWorkManagerTest : public ::testing::Test {
protected:
    NetWorkManagerTest() {
        EXPECT_TRUE(game.Start());
        net = NetWorkManager::Create();
    }
    ~NetWorkManagerTest() override {
        if (NetWorkManager::Instance()) net->Terminate();
    }

    // Steps frames until `done` holds or `seconds` of real time pass.
    bool StepUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::Http().WaitForActivity(5);
            fx.Step(1.0 / 60.0);
        }
        return true;
    }
    std::string Url(const std::string& path) { return game.url() + path; }

    game::LoginReply LogIn(const std::string& account) {
        game::LoginRequest req;
        req.set_account(account);
        Replies r;
        net->LuaSend("game.LoginRequest", Encode(req), r.Handler(), Url("game/login"));
        EXPECT_TRUE(StepUntil([&] { return !r.got.empty(); }));
        EXPECT_TRUE(r.got.at(0).has_value());
        return Decode<game::LoginReply>(*r.got.at(0));
    }

    // Servers first, so they outlive the client's connections.
    tools::GameServer game;
    velto_test::TestHttpServer echo;  // for what the game server does not show
    velto_test::EngineFixture fx;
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
    std::string seenBody;  // the recorded requests have no body: it is read after routing
    echo.Post("/empty", [&](const httplib::Request& q, httplib::Response& r) {
        seenBody = q.body;
        r.status = 200;
    });
    const std::vector<uint8_t> body = {0, 1, 0, 0xff, 0};  // NUL bytes survive
    Replies r;
    net->LuaSend("ignored", body, r.Handler(), echo.Url("/empty"));
    ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); }));

    // A zero-byte success is an empty reply, not the failure call.
    ASSERT_TRUE(r.got[0].has_value());
    EXPECT_TRUE(r.got[0]->empty());
    const auto seen = echo.Requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-protobuf");
    EXPECT_EQ(seen.Header("Accept"), "*/*");
    EXPECT_EQ(seenBody, std::string(body.begin(), body.end()));
}

TEST_F(NetWorkManagerTest, FailuresCallTheHandlerWithNothing) {
    game.InjectFault("/game/login", {.status = 500});
    struct Case { const char* name; std::string url; };
    const std::vector<Case> cases = {
        {"server error", Url("game/login")},
        {"body the server cannot read", Url("game/round")},
        {"no such route", Url("game/nothing")},
        {"nobody listening", "http://127.0.0.1:1/game/login"},
    };
    for (const Case& c : cases) {
        engine::ScopedLogCapture log;
        Replies r;
        net->LuaSend("x", {0xff, 0xff}, r.Handler(), c.url);
        ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); })) << c.name;
        EXPECT_EQ(r.got.size(), 1u) << c.name;
        EXPECT_FALSE(r.got[0].has_value()) << c.name;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "post to " + c.url + " failed")) << c.name;
    }
}

TEST_F(NetWorkManagerTest, AHungServerEndsInTheFailureCallAfterTheTimeOut) {
    game.InjectFault("/game/login", {.status = 200, .delay = std::chrono::seconds(30)});
    engine::HttpLimits limits;
    limits.timeoutSeconds = 0.3;
    net->SetRequestLimits(limits);
    const auto start = std::chrono::steady_clock::now();
    Replies r;
    net->LuaSend("x", {}, r.Handler(), Url("game/login"));
    ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); }));
    EXPECT_FALSE(r.got[0].has_value());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST_F(NetWorkManagerTest, PostsInFlightTogetherAllGetTheirOwnReply) {
    Replies r;
    for (const char* account : {"p1", "p2", "p3"}) {
        game::LoginRequest req;
        req.set_account(account);
        net->LuaSend("game.LoginRequest", Encode(req), r.Handler(), Url("game/login"));
    }
    ASSERT_TRUE(StepUntil([&] { return r.got.size() == 3; }));
    std::multiset<std::string> names;
    for (const auto& g : r.got) names.insert(Decode<game::LoginReply>(g.value()).player().nickname());
    EXPECT_EQ(names, (std::multiset<std::string>{"p1", "p2", "p3"}));
}

TEST_F(NetWorkManagerTest, DoPostWaitsForItsCallerToStartIt) {
    Replies r;
    game::LoginRequest req;
    req.set_account("late");
    engine::Task task = net->DoPost(Url("game/login"), Encode(req), r.Handler());
    fx.Step(0.1, 3);
    EXPECT_EQ(game.RequestCount(), 0u);
    net->StartTask(std::move(task));
    ASSERT_TRUE(StepUntil([&] { return !r.got.empty(); }));
    EXPECT_EQ(Decode<game::LoginReply>(r.got[0].value()).player().nickname(), "late");
}

TEST_F(NetWorkManagerTest, AThrowingHandlerIsLoggedAndTerminationDropsPendingReplies) {
    engine::ScopedLogCapture log;
    bool called = false;
    net->LuaSend("x", {}, [&](Reply) { called = true; throw std::runtime_error("script broke"); }, Url("game/login"));
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "script broke"));

    game.InjectFault("/game/player", {.status = 200, .delay = std::chrono::seconds(30)});
    Replies r;
    net->LuaSend("x", {}, r.Handler(), Url("game/player"));
    ASSERT_TRUE(StepUntil([&] { return game.RequestCount() == 2; }));
    net->Terminate();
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
        engine::ScopedLogCapture log;
        net->SendPaySuccessMessage(Url("pay/report"), placed.order_id());
        ASSERT_TRUE(StepUntil([&] { return log.Contains(engine::LogLevel::Info, "answered 200"); }));
    }
    game::PlayerRequest who;
    who.set_token(login.token());
    EXPECT_EQ(game.state().PlayerInfo(who).player().coins(), login.player().coins() + 550);

    for (const std::string& url : {Url("pay/report"), std::string("http://127.0.0.1:1/pay/report")}) {
        engine::ScopedLogCapture log;
        net->SendPaySuccessMessage(url, "no-such-order");
        ASSERT_TRUE(StepUntil([&] { return log.Contains(engine::LogLevel::Error, "form request to " + url + " failed"); }))
            << url;
        EXPECT_FALSE(log.Contains("unknown order")) << "the reply body stays out of the log";
    }
}

TEST_F(NetWorkManagerTest, FormRequestsSendTheFieldsInOrder) {
    std::string form;
    echo.Post("/form", [&](const httplib::Request& q, httplib::Response& r) {
        form = q.body;
        r.set_content("posted", "text/plain");
    });
    echo.Get("/query", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.get_param_value("a b") + "|" + q.get_param_value("k"), "text/plain");
    });
    std::vector<std::optional<std::string>> texts;
    auto keep = [&](std::optional<std::string> t) { texts.push_back(std::move(t)); };
    net->StartTask(net->FormRequest(echo.Url("/form"), NetWorkManager::FormFields{{"z", "1"}, {"a", "x&y"}}, true, keep));
    net->StartTask(net->FormRequest(echo.Url("/query"), NetWorkManager::FormFields{{"a b", "c/d"}, {"k", "é"}}, false, keep));
    ASSERT_TRUE(StepUntil([&] { return texts.size() == 2; }));
    std::multiset<std::string> got;
    for (const auto& t : texts) got.insert(t.value());
    EXPECT_EQ(got, (std::multiset<std::string>{"posted", "c/d|é"}));
    EXPECT_EQ(form, "z=1&a=x%26y");
}

TEST(NetWorkManagerQuery, QueryUrlEscapesKeysAndValues) {
    using F = NetWorkManager::FormFields;
    EXPECT_EQ(NetWorkManager::QueryUrl("http://h/p", std::nullopt), "http://h/p");
    EXPECT_EQ(NetWorkManager::QueryUrl("http://h/p", F{}), "http://h/p?");
    EXPECT_EQ(NetWorkManager::QueryUrl("http://h/p", F{{"a", "1"}, {"b c", "d&e=f"}}), "http://h/p?a=1&b%20c=d%26e%3Df");
}
