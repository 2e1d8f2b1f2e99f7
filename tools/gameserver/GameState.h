#pragma once
// The sample game server's rules and records, free of HTTP: players by
// account, session tokens, mini-game rounds, coin orders and their payment.
// Safe to call from the server's worker threads at once.
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "proto/login.pb.h"
#include "proto/minigame.pb.h"
#include "proto/shop.pb.h"

namespace tools {

struct GameStateOptions {
    uint64_t seed = 0;           // 0: a fresh random seed
    int64_t startCoins = 1000;   // balance of a new player
    // Rounds a new player has already played when first logging in (the
    // games in turn, bet 10 or the balance when lower, choices drawn), so a
    // fresh account shows a history; 0: none.
    int pastRounds = 0;
};

// A coin pack the shop sells.
struct Product {
    std::string id;
    int64_t coins = 0;
    int32_t priceCents = 0;
};

class GameState {
public:
    explicit GameState(GameStateOptions options = {});

    game::LoginReply Login(const game::LoginRequest& request);
    game::PlayerReply PlayerInfo(const game::PlayerRequest& request);
    game::RoundReply Round(const game::RoundRequest& request);
    game::HistoryReply History(const game::HistoryRequest& request);
    game::OrderReply Order(const game::OrderRequest& request);

    enum class PayResult { Credited, AlreadyPaid, UnknownOrder };
    // Credits a paid order's coins to its player, once.
    PayResult ReportPaid(const std::string& orderId);

    static const std::vector<Product>& Products();
    // The settled result of a round with this draw (also for tests).
    static game::RoundResult Settle(game::GameKind kind, int32_t choice, int32_t outcome);

private:
    struct PlayerRecord {
        game::Player player;
        std::string token;
        std::vector<game::RoundRecord> rounds;  // oldest first
    };
    struct OrderRecord {
        uint64_t playerId = 0;
        int64_t coins = 0;
        bool paid = false;
    };

    PlayerRecord* ByToken(const std::string& token);
    // Draws and settles one round for the player and records it; the bet is
    // valid. Holds mutex_.
    const game::RoundRecord& PlayLocked(PlayerRecord& rec, game::GameKind kind, int32_t choice, int64_t bet);
    std::string NewToken();

    GameStateOptions options_;
    std::mutex mutex_;
    std::mt19937_64 rng_;
    std::map<std::string, PlayerRecord> players_;    // by account
    std::map<std::string, std::string> tokens_;      // token -> account
    std::map<std::string, OrderRecord> orders_;      // by order id
    uint64_t nextPlayerId_ = 10001;
    uint64_t nextRoundId_ = 1;
    uint64_t nextOrderId_ = 1;
};

}  // namespace tools
