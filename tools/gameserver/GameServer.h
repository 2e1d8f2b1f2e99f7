#pragma once
// The sample game server: the demo's requests over HTTP on 127.0.0.1, for
// the demo, the end-to-end tests and tests that start it in-process.
//
//   POST /game/login   LoginRequest  -> LoginReply     (protobuf bodies,
//   POST /game/player  PlayerRequest -> PlayerReply     "application/x-protobuf")
//   POST /game/round   RoundRequest  -> RoundReply
//   POST /game/history HistoryRequest -> HistoryReply (the player's rounds, newest first, by pages)
//   POST /game/order   OrderRequest  -> OrderReply
//   POST /game/packet  any of those requests as a NetworkPacket frame -> the reply framed
//   POST /pay/report   form orderId, out_trade_no, status=1 -> "ok" (text)
//   GET  /health       -> "ok"
//
// A body that does not decode as the request message gets 400; requests the
// server understood but refuses (bad token, bet too large) get 200 with the
// refusal in the reply's code. Faults can be injected per path, so clients'
// failure handling can be exercised against the real server.
#include <chrono>
#include <memory>
#include <string>

#include "tools/gameserver/GameState.h"

namespace tools {

struct GameServerOptions {
    GameStateOptions game;
    bool accessLog = false;  // one info line per request through engine::Log
    size_t maxRequestBytes = 1 << 20;
    // The Nth request to /game/round (counted from 1) is held unanswered
    // until the server stops: a round a client sent and never sees settled.
    // 0: none.
    size_t holdRound = 0;
};

// An injected answer for one path: a status with a short text body, after
// holding the request for `delay` (cut short when the server stops).
struct GameServerFault {
    int status = 500;
    std::chrono::milliseconds delay{0};
};

class GameServer {
public:
    explicit GameServer(GameServerOptions options = {});
    ~GameServer();  // stops
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and serves on background
    // threads. False with the reason when the port cannot be bound.
    bool Start(int port = 0, std::string* error = nullptr);
    // Ends held requests, closes the listener and waits for the serving threads. Idempotent.
    void Stop();

    int port() const { return port_; }
    // "http://127.0.0.1:PORT/"
    std::string url() const;

    // Every request to `path` from now on gets the fault instead of its answer.
    void InjectFault(const std::string& path, GameServerFault fault);
    void ClearFaults();
    // Requests answered so far, faults included: all of them, or those to one path.
    size_t RequestCount() const;
    size_t RequestCount(const std::string& path) const;

    GameState& state();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace tools
