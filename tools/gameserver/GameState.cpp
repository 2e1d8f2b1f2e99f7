#include "tools/gameserver/GameState.h"

#include <chrono>
#include <cstdio>

namespace tools {
namespace {

// How many choices each game offers, and how many outcomes it draws from.
int32_t ChoiceCount(game::GameKind kind) {
    switch (kind) {
    case game::GK_COIN_TOSS: return 2;
    case game::GK_DICE: return 2;
    case game::GK_FINGER_GUESS: return 3;
    default: return 0;
    }
}

template <class Reply>
Reply Refuse(game::ResultCode code, const char* why) {
    Reply reply;
    reply.set_code(code);
    reply.set_message(why);
    return reply;
}

}  // namespace

GameState::GameState(GameStateOptions options) : options_(options) {
    rng_.seed(options_.seed != 0 ? options_.seed : std::random_device{}());
}

const std::vector<Product>& GameState::Products() {
    static const std::vector<Product> products = {
        {"coins_100", 100, 99},
        {"coins_550", 550, 499},
        {"coins_1200", 1200, 999},
    };
    return products;
}

std::string GameState::NewToken() {
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(rng_()),
                  static_cast<unsigned long long>(rng_()));
    return buf;
}

GameState::PlayerRecord* GameState::ByToken(const std::string& token) {
    auto t = tokens_.find(token);
    if (token.empty() || t == tokens_.end()) return nullptr;
    return &players_.at(t->second);
}

game::LoginReply GameState::Login(const game::LoginRequest& request) {
    if (request.account().empty()) return Refuse<game::LoginReply>(game::RC_BAD_REQUEST, "account is empty");
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, made] = players_.try_emplace(request.account());
    PlayerRecord& rec = it->second;
    if (made) {
        rec.player.set_player_id(nextPlayerId_++);
        rec.player.set_nickname(request.account());
        rec.player.set_coins(options_.startCoins);
    } else {
        tokens_.erase(rec.token);  // one session per account: the old token ends
    }
    rec.token = NewToken();
    tokens_[rec.token] = request.account();

    game::LoginReply reply;
    reply.set_code(game::RC_OK);
    reply.set_token(rec.token);
    *reply.mutable_player() = rec.player;
    reply.set_server_time(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
    return reply;
}

game::PlayerReply GameState::PlayerInfo(const game::PlayerRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    PlayerRecord* rec = ByToken(request.token());
    if (!rec) return Refuse<game::PlayerReply>(game::RC_NOT_LOGGED_IN, "unknown token");
    game::PlayerReply reply;
    reply.set_code(game::RC_OK);
    *reply.mutable_player() = rec->player;
    return reply;
}

game::RoundResult GameState::Settle(game::GameKind kind, int32_t choice, int32_t outcome) {
    switch (kind) {
    case game::GK_COIN_TOSS: return choice == outcome ? game::RR_WIN : game::RR_LOSE;
    case game::GK_DICE: return (choice == 1) == (outcome >= 4) ? game::RR_WIN : game::RR_LOSE;
    case game::GK_FINGER_GUESS:
        // rock (0) beats scissors (1), scissors beats paper (2), paper beats rock
        if (choice == outcome) return game::RR_DRAW;
        return (choice + 1) % 3 == outcome ? game::RR_WIN : game::RR_LOSE;
    default: return game::RR_NONE;
    }
}

game::RoundReply GameState::Round(const game::RoundRequest& request) {
    const int32_t choices = ChoiceCount(request.kind());
    if (choices == 0) return Refuse<game::RoundReply>(game::RC_BAD_REQUEST, "unknown game");
    if (request.choice() < 0 || request.choice() >= choices)
        return Refuse<game::RoundReply>(game::RC_BAD_REQUEST, "choice out of range");
    if (request.bet() < 1) return Refuse<game::RoundReply>(game::RC_BAD_REQUEST, "the bet must be at least 1");

    std::lock_guard<std::mutex> lock(mutex_);
    PlayerRecord* rec = ByToken(request.token());
    if (!rec) return Refuse<game::RoundReply>(game::RC_NOT_LOGGED_IN, "unknown token");
    if (request.bet() > rec->player.coins())
        return Refuse<game::RoundReply>(game::RC_NOT_ENOUGH_COINS, "the bet is larger than the balance");

    int32_t outcome = 0;
    switch (request.kind()) {
    case game::GK_DICE: outcome = std::uniform_int_distribution<int32_t>(1, 6)(rng_); break;
    default: outcome = std::uniform_int_distribution<int32_t>(0, choices - 1)(rng_); break;
    }
    const game::RoundResult result = Settle(request.kind(), request.choice(), outcome);
    const int64_t payout = result == game::RR_WIN ? 2 * request.bet() : result == game::RR_DRAW ? request.bet() : 0;
    rec->player.set_coins(rec->player.coins() - request.bet() + payout);

    game::RoundReply reply;
    reply.set_code(game::RC_OK);
    reply.set_round_id(nextRoundId_++);
    reply.set_kind(request.kind());
    reply.set_choice(request.choice());
    reply.set_outcome(outcome);
    reply.set_result(result);
    reply.set_payout(payout);
    reply.set_coins(rec->player.coins());
    return reply;
}

game::OrderReply GameState::Order(const game::OrderRequest& request) {
    const Product* product = nullptr;
    for (const Product& p : Products())
        if (p.id == request.product_id()) product = &p;
    std::lock_guard<std::mutex> lock(mutex_);
    PlayerRecord* rec = ByToken(request.token());
    if (!rec) return Refuse<game::OrderReply>(game::RC_NOT_LOGGED_IN, "unknown token");
    if (!product) return Refuse<game::OrderReply>(game::RC_UNKNOWN_PRODUCT, "unknown product");

    const std::string id = "order-" + std::to_string(nextOrderId_++);
    orders_[id] = OrderRecord{rec->player.player_id(), product->coins, false};
    game::OrderReply reply;
    reply.set_code(game::RC_OK);
    reply.set_order_id(id);
    reply.set_coins(product->coins);
    reply.set_price_cents(product->priceCents);
    return reply;
}

GameState::PayResult GameState::ReportPaid(const std::string& orderId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = orders_.find(orderId);
    if (it == orders_.end()) return PayResult::UnknownOrder;
    if (it->second.paid) return PayResult::AlreadyPaid;
    it->second.paid = true;
    for (auto& [account, rec] : players_) {
        if (rec.player.player_id() == it->second.playerId) {
            rec.player.set_coins(rec.player.coins() + it->second.coins);
            break;
        }
    }
    return PayResult::Credited;
}

}  // namespace tools
