/*
 * Tests the game's rules and the server that offers them, at three levels. GameState is called
 * directly for settling rounds and for made-up history, GameServerTest posts protobuf messages to
 * a server started in the test process, and the last test runs the built command as a child
 * process. Outcomes are drawn by the server, so most tests do not predict them; they recompute
 * result, payout and balance from the outcome in the reply. A log-in comes first in nearly every
 * flow, because its token identifies the player in later calls.
 */
#include "tools/gameserver/GameServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace {

using tools::GameServer;
using tools::GameState;

// Talks to a started server as the game client does: protobuf bodies posted.
class GameServerTest : public ::testing::Test {
protected:
    // The member initialisers have already started the server and built the client when this body
    // runs. A constructor cannot use gtest's ASSERT macros, so a failed start is only recorded
    // here.
    GameServerTest() {
        EXPECT_TRUE(started);
        client.set_read_timeout(5, 0);
    }
    // A fixed seed and starting balance, shared with the second server that the seed test starts.
    static tools::GameServerOptions Options() {
        tools::GameServerOptions o;
        o.game.seed = 7;
        o.game.startCoins = 100;
        return o;
    }

    // Posts one message and parses the reply as Rep. Status 200 is expected even for a refused
    // request, since the rules report refusals in the reply's code; tests that expect another
    // status must post through client directly. When no response arrives, the failure is recorded
    // and a default reply is returned, so the caller can go on.
    template <class Rep>
    Rep Call(const std::string& path, const google::protobuf::Message& request) {
        auto res = client.Post(path.c_str(), request.SerializeAsString(), "application/x-protobuf");
        Rep reply;
        EXPECT_TRUE(res) << path;
        if (!res) return reply;
        EXPECT_EQ(res->status, 200) << path << ": " << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-protobuf");
        EXPECT_TRUE(reply.ParseFromString(res->body)) << path;
        return reply;
    }
    game::LoginReply Login(const std::string& account) {
        game::LoginRequest req;
        req.set_account(account);
        return Call<game::LoginReply>("/game/login", req);
    }
    game::RoundReply Round(const std::string& token, game::GameKind kind, int64_t bet, int32_t choice) {
        game::RoundRequest req;
        req.set_token(token);
        req.set_kind(kind);
        req.set_bet(bet);
        req.set_choice(choice);
        return Call<game::RoundReply>("/game/round", req);
    }
    // Sends an ordinary form, not protobuf, and returns the raw result because its callers check
    // the status and the body text.
    httplib::Result Pay(const httplib::Params& form) { return client.Post("/pay/report", form); }

    // The order of these three members matters: the port is known only after Start, and the client
    // must be built with it. Destruction runs in reverse, so the client goes before the server.
    GameServer server{Options()};
    bool started = server.Start();
    httplib::Client client{"127.0.0.1", server.port()};
};

}  // namespace

TEST(GameState, RoundsAreSettledByTheRulesOfEachGame) {
    struct Case { game::GameKind kind; int32_t choice, outcome; game::RoundResult result; };
    // A coin toss is won when choice and outcome match. For dice, choice 1 wins on 4 and loses on
    // 3, while choice 0 wins on 3 and loses on 6. In finger guess 0 is rock, 1 scissors and 2
    // paper, so each choice beats the next one, with 2 beating 0.
    const std::vector<Case> cases = {
        {game::GK_COIN_TOSS, 0, 0, game::RR_WIN},     {game::GK_COIN_TOSS, 1, 0, game::RR_LOSE},
        {game::GK_DICE, 1, 4, game::RR_WIN},          {game::GK_DICE, 1, 3, game::RR_LOSE},
        {game::GK_DICE, 0, 3, game::RR_WIN},          {game::GK_DICE, 0, 6, game::RR_LOSE},
        {game::GK_FINGER_GUESS, 0, 1, game::RR_WIN},  // rock beats scissors
        {game::GK_FINGER_GUESS, 1, 2, game::RR_WIN},  // scissors beat paper
        {game::GK_FINGER_GUESS, 2, 0, game::RR_WIN},  // paper beats rock
        {game::GK_FINGER_GUESS, 0, 2, game::RR_LOSE}, {game::GK_FINGER_GUESS, 2, 2, game::RR_DRAW},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameState::Settle(c.kind, c.choice, c.outcome), c.result)
            << game::GameKind_Name(c.kind) << " " << c.choice << " vs " << c.outcome;
}

TEST_F(GameServerTest, RoundsOfEveryGameSettleTheBalance) {
    const auto login = Login("player");
    ASSERT_EQ(login.code(), game::RC_OK);
    EXPECT_EQ(login.player().coins(), 100);
    int64_t coins = login.player().coins();
    uint64_t lastRound = 0;
    for (game::GameKind kind : {game::GK_COIN_TOSS, game::GK_DICE, game::GK_FINGER_GUESS}) {
        for (int i = 0; i < 6; ++i) {
            // Goes through the choices in turn: 0, 1, 2, 0, 1, 2 for finger guess and 0, 1, 0, 1,
            // 0, 1 for the others. The balance cannot run out: 3 games of 6 rounds at 5 coins cost
            // at most 90 of the 100.
            const int32_t choice = i % (kind == game::GK_FINGER_GUESS ? 3 : 2);
            const auto r = Round(login.token(), kind, 5, choice);
            ASSERT_EQ(r.code(), game::RC_OK) << r.message();
            EXPECT_GT(r.round_id(), lastRound);
            lastRound = r.round_id();
            EXPECT_EQ(r.kind(), kind);
            EXPECT_EQ(r.choice(), choice);
            EXPECT_EQ(r.result(), GameState::Settle(kind, choice, r.outcome()));
            // The payout includes the stake, which was taken first: a win returns 10 for a net of
            // +5, a draw returns the 5, and a loss returns nothing.
            const int64_t expected = r.result() == game::RR_WIN ? 10 : r.result() == game::RR_DRAW ? 5 : 0;
            EXPECT_EQ(r.payout(), expected);
            coins += r.payout() - 5;
            EXPECT_EQ(r.coins(), coins);
        }
    }
    game::PlayerRequest who;
    who.set_token(login.token());
    // Asks again in a separate request, so the balance must have been stored and not just reported
    // in the round replies.
    EXPECT_EQ(Call<game::PlayerReply>("/game/player", who).player().coins(), coins);
}

TEST_F(GameServerTest, TheHistoryComesNewestFirstInPagesThatEndWhereTheyBegan) {
    const auto login = Login("history");
    std::vector<uint64_t> played;
    for (int i = 0; i < 7; ++i) played.push_back(Round(login.token(), game::GK_DICE, 2, i % 2).round_id());
    Login("someone else");  // another player's rounds stay out of this history
    Round(Login("someone else").token(), game::GK_COIN_TOSS, 1, 0);

    std::vector<uint64_t> seen;
    // Zero asks for the newest page; after that it holds the id from which the next page goes
    // back.
    uint64_t before = 0;
    for (bool more = true; more;) {
        game::HistoryRequest req;
        req.set_token(login.token());
        req.set_before_round_id(before);
        req.set_limit(3);
        const auto page = Call<game::HistoryReply>("/game/history", req);
        ASSERT_EQ(page.code(), game::RC_OK) << page.message();
        // An empty page would leave no last round to continue from, so the test stops here.
        ASSERT_GT(page.rounds_size(), 0);
        ASSERT_LE(page.rounds_size(), 3);
        for (const auto& r : page.rounds()) {
            seen.push_back(r.round_id());
            EXPECT_EQ(r.bet(), 2);
            EXPECT_EQ(r.result(), GameState::Settle(r.kind(), r.choice(), r.outcome()));
        }
        // The last round of a page is its oldest. The next page must start strictly before it, or
        // that round would appear twice in seen. With 7 rounds and a limit of 3 the pages hold 3,
        // 3 and 1.
        before = page.rounds(page.rounds_size() - 1).round_id();
        more = page.more();
    }
    // Equality with the reversed list rules out gaps, repeats and wrong order in one check.
    EXPECT_EQ(seen, std::vector<uint64_t>(played.rbegin(), played.rend()));

    game::HistoryRequest bad;
    bad.set_token(login.token());
    // One over a limit of 50, which the past-rounds test below uses with success.
    bad.set_limit(51);
    EXPECT_EQ(Call<game::HistoryReply>("/game/history", bad).code(), game::RC_BAD_REQUEST);
    // Takes the oversized limit away, so that the unknown token is what gets refused.
    bad.set_limit(0);
    bad.set_token("nobody");
    EXPECT_EQ(Call<game::HistoryReply>("/game/history", bad).code(), game::RC_NOT_LOGGED_IN);
}

TEST(GameState, ANewPlayerWithPastRoundsHasThemInItsHistoryAndBalance) {
    GameState state({.seed = 3, .startCoins = 100, .pastRounds = 25});
    game::LoginRequest login;
    login.set_account("returning");
    const auto player = state.Login(login);
    game::HistoryRequest req;
    req.set_token(player.token());
    req.set_limit(50);
    const auto history = state.History(req);
    ASSERT_EQ(history.rounds_size(), 25);
    EXPECT_FALSE(history.more());
    // Newest first, and the newest balance is the one the log-in gave.
    EXPECT_EQ(history.rounds(0).coins(), player.player().coins());
    // Replays the history from the oldest round, at index 24, to the newest. Starting from
    // startCoins, every recorded balance must equal the one before it minus the bet plus the
    // payout.
    int64_t coins = 100;
    for (int i = 24; i >= 0; --i) {
        const auto& r = history.rounds(i);
        coins += r.payout() - r.bet();
        EXPECT_EQ(r.coins(), coins);
    }
    state.Login(login);  // logging in again plays nothing more
    // Uses the token of the latest log-in, because a new log-in ends the session before it.
    req.set_token(state.Login(login).token());
    EXPECT_EQ(state.History(req).rounds_size(), 25);
}

TEST_F(GameServerTest, TheSameSeedDrawsTheSameOutcomes) {
    GameServer twin(Options());
    ASSERT_TRUE(twin.Start());
    httplib::Client other("127.0.0.1", twin.port());
    // Makes the same calls in the same order on either server, one log-in and eight dice rounds,
    // so that equal seeds can be compared by their draws.
    auto outcomes = [](httplib::Client& c) {
        game::LoginRequest login;
        login.set_account("same");
        game::LoginReply l;
        l.ParseFromString(c.Post("/game/login", login.SerializeAsString(), "application/x-protobuf")->body);
        std::vector<int32_t> out;
        for (int i = 0; i < 8; ++i) {
            game::RoundRequest req;
            req.set_token(l.token());
            req.set_kind(game::GK_DICE);
            req.set_bet(1);
            game::RoundReply r;
            r.ParseFromString(c.Post("/game/round", req.SerializeAsString(), "application/x-protobuf")->body);
            out.push_back(r.outcome());
        }
        return out;
    };
    const auto a = outcomes(client), b = outcomes(other);
    EXPECT_EQ(a, b);
    for (int32_t face : a) EXPECT_TRUE(face >= 1 && face <= 6) << face;
}

TEST_F(GameServerTest, RequestsItCannotHonourAreRefusedWithACode) {
    const auto login = Login("refused");
    struct Case { const char* name; std::string token; game::GameKind kind; int64_t bet; int32_t choice; game::ResultCode code; };
    // Each row spoils one thing in an otherwise playable round: 101 is one coin over the starting
    // balance, and choice 3 is one past the last finger-guess choice.
    const std::vector<Case> cases = {
        {"unknown token", "not-a-token", game::GK_COIN_TOSS, 1, 0, game::RC_NOT_LOGGED_IN},
        {"bet over the balance", login.token(), game::GK_COIN_TOSS, 101, 0, game::RC_NOT_ENOUGH_COINS},
        {"no bet", login.token(), game::GK_COIN_TOSS, 0, 0, game::RC_BAD_REQUEST},
        {"choice out of range", login.token(), game::GK_FINGER_GUESS, 1, 3, game::RC_BAD_REQUEST},
        {"negative choice", login.token(), game::GK_DICE, 1, -1, game::RC_BAD_REQUEST},
        {"no game", login.token(), game::GK_NONE, 1, 0, game::RC_BAD_REQUEST},
    };
    for (const Case& c : cases) EXPECT_EQ(Round(c.token, c.kind, c.bet, c.choice).code(), c.code) << c.name;
    EXPECT_EQ(Login("").code(), game::RC_BAD_REQUEST);

    // A second log-in ends the first session.
    const auto again = Login("refused");
    EXPECT_EQ(Round(login.token(), game::GK_COIN_TOSS, 1, 0).code(), game::RC_NOT_LOGGED_IN);
    EXPECT_EQ(Round(again.token(), game::GK_COIN_TOSS, 1, 0).code(), game::RC_OK);

    // Bodies that are not the request message, or too large, never reach the rules.
    auto junk = client.Post("/game/round", std::string("\xff\xff\xff", 3), "application/x-protobuf");
    // Each of the three bytes says that another follows, so the first field tag is never complete
    // and the message cannot be parsed. The refusal is an HTTP status, not a result code.
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->status, 400);
    // One byte more than 1 MiB, that is 1048577 bytes.
    auto huge = client.Post("/game/login", std::string((1 << 20) + 1, 'x'), "application/x-protobuf");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
}

TEST_F(GameServerTest, APaidOrderIsCreditedOnce) {
    const auto login = Login("buyer");
    game::OrderRequest order;
    order.set_token(login.token());
    order.set_product_id("coins_100");
    const auto placed = Call<game::OrderReply>("/game/order", order);
    ASSERT_EQ(placed.code(), game::RC_OK);
    EXPECT_EQ(placed.coins(), 100);
    EXPECT_EQ(placed.price_cents(), 99);
    // The request is reused with only the product changed, so the product is the reason for the
    // refusal.
    order.set_product_id("coins_1");
    EXPECT_EQ(Call<game::OrderReply>("/game/order", order).code(), game::RC_UNKNOWN_PRODUCT);

    // Reports the same payment twice. Both reports get the same "ok", so the answer does not show
    // that the second one credits nothing; the balance below does.
    for (int i = 0; i < 2; ++i) {
        auto res = Pay({{"orderId", placed.order_id()}, {"out_trade_no", "test_order"}, {"status", "1"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, "ok");
    }
    game::PlayerRequest who;
    who.set_token(login.token());
    // 100 coins at the start plus 100 for the order; crediting both reports would give 300.
    EXPECT_EQ(Call<game::PlayerReply>("/game/player", who).player().coins(), 200);

    struct Case { const char* name; httplib::Params form; int status; };
    for (const Case& c : {Case{"unknown order", {{"orderId", "order-999"}, {"status", "1"}}, 404},
                          Case{"no order", {{"status", "1"}}, 400},
                          Case{"not paid", {{"orderId", placed.order_id()}, {"status", "0"}}, 400}}) {
        auto res = Pay(c.form);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
    }
}

TEST_F(GameServerTest, InjectedFaultsAnswerInsteadAndStopCutsAHeldRequestShort) {
    server.InjectFault("/game/login", {.status = 503});
    // The body is empty, yet the answer is 503: the fault replaces the normal handling.
    auto res = client.Post("/game/login", "", "application/x-protobuf");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    server.ClearFaults();
    EXPECT_EQ(Login("back").code(), game::RC_OK);
    // The request answered by the fault counts too, next to the log-in after it.
    EXPECT_EQ(server.RequestCount("/game/login"), 2u);
    EXPECT_EQ(server.RequestCount("/game/round"), 0u);

    server.InjectFault("/health", {.status = 200, .delay = std::chrono::seconds(30)});
    // A thread with its own client, since this request blocks. The loop then waits for the third
    // request, after the two log-ins, so that Stop finds one being held.
    std::thread held([&] { httplib::Client("127.0.0.1", server.port()).Get("/health"); });
    while (server.RequestCount() < 3) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    server.Stop();
    held.join();
    // Without the cut the join would take about as long as the 30 s delay.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

TEST(GameServer, ATakenPortIsAnError) {
    GameServer first;
    ASSERT_TRUE(first.Start());
    GameServer second;
    std::string error;
    // Asks for the very port the first server is still listening on.
    EXPECT_FALSE(second.Start(first.port(), &error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

TEST(GameServerCommand, ServesUntilTerminated) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child only redirects its output and becomes the server command. If exec fails, _exit
    // leaves at once without running the exit handlers copied from the test process.
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(VELTO_BINARY_DIR "/velto-gameserver", "velto-gameserver", "--port", "0", "--quiet", nullptr);
        _exit(127);
    }
    // The parent must give up its write end: if the child dies without printing, the read below
    // then sees the end of the pipe instead of blocking.
    close(out[1]);
    std::string line;
    // Reading byte by byte stops at the first newline. Reading to the end of the pipe would wait
    // for the child to exit, and it runs until it is told to stop.
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    ASSERT_TRUE(line.starts_with("http://127.0.0.1:")) << line;
    const int port = std::stoi(line.substr(17));
    httplib::Client client("127.0.0.1", port);
    auto res = client.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "ok");

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process killed by the signal itself would not count as exited, so this requires the
    // command to handle SIGTERM and end with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
