/*
 * Plays the mini-games and keeps accounts, sessions, round histories and coin orders in memory. A
 * login hands out a token, and the calls for player info, rounds, history and orders turn that
 * token back into a player record before they act on it. A round moves coins at once, while an
 * order only notes what was bought and the coins arrive when its payment is reported. One mutex
 * covers the maps, the id counters and the generator, and the private helpers rely on their caller
 * holding it.
 */
#include "tools/gameserver/GameState.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tools {
namespace {

// How many choices each game offers, and how many outcomes it draws from.
int32_t ChoiceCount(game::GameKind kind) {
    switch (kind) {
    case game::GK_COIN_TOSS: return 2;
    // The two dice choices are the halves of the die, not its faces; PlayLocked draws 1 to 6 for
    // this game instead of using this count.
    case game::GK_DICE: return 2;
    case game::GK_FINGER_GUESS: return 3;
    // Zero marks an unknown game. Round turns it away before PlayLocked, whose draw needs a range
    // of at least one value.
    default: return 0;
    }
}

// Leaves every field but code and message at its protobuf default, so a refused round carries no
// payout or balance.
template <class Reply>
Reply Refuse(game::ResultCode code, const char* why) {
    Reply reply;
    reply.set_code(code);
    reply.set_message(why);
    return reply;
}

}  // namespace

GameState::GameState(GameStateOptions options) : options_(options) {
    // With a fixed seed the same calls in the same order repeat the same draws. Tokens come from
    // this generator too, so an extra login shifts the rounds that follow.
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

// Needs mutex_ held. The pointer stays good while other accounts are added, since std::map does
// not move its nodes, but its contents may only be used under the lock.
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
        const game::GameKind kinds[] = {game::GK_COIN_TOSS, game::GK_DICE, game::GK_FINGER_GUESS};
        // A balance of 25 that loses twice bets 10, 10 and then 5. At zero the loop ends early, so
        // an account may show fewer rounds than asked for, and the login reply carries the balance
        // these rounds left.
        for (int i = 0; i < options_.pastRounds && rec.player.coins() >= 1; ++i) {
            const game::GameKind kind = kinds[i % 3];
            const int32_t choice = std::uniform_int_distribution<int32_t>(0, ChoiceCount(kind) - 1)(rng_);
            PlayLocked(rec, kind, choice, std::min<int64_t>(10, rec.player.coins()));
        }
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
    // Choice 1 wins on 4 to 6 and choice 0 on 1 to 3: choice 0 with outcome 2 compares false with
    // false, a win.
    case game::GK_DICE: return (choice == 1) == (outcome >= 4) ? game::RR_WIN : game::RR_LOSE;
    case game::GK_FINGER_GUESS:
        // rock (0) beats scissors (1), scissors beats paper (2), paper beats rock
        if (choice == outcome) return game::RR_DRAW;
        // Each sign beats the next one round the circle: paper (2) gives (2 + 1) % 3 = 0, so it
        // wins against rock.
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

    // The reference points into the player's rounds vector, which the next round may reallocate,
    // so the reply is filled before the lock is released.
    const game::RoundRecord& r = PlayLocked(*rec, request.kind(), request.choice(), request.bet());
    game::RoundReply reply;
    reply.set_code(game::RC_OK);
    reply.set_round_id(r.round_id());
    reply.set_kind(r.kind());
    reply.set_choice(r.choice());
    reply.set_outcome(r.outcome());
    reply.set_result(r.result());
    reply.set_payout(r.payout());
    reply.set_coins(r.coins());
    return reply;
}

const game::RoundRecord& GameState::PlayLocked(PlayerRecord& rec, game::GameKind kind, int32_t choice, int64_t bet) {
    int32_t outcome = 0;
    switch (kind) {
    case game::GK_DICE: outcome = std::uniform_int_distribution<int32_t>(1, 6)(rng_); break;
    default: outcome = std::uniform_int_distribution<int32_t>(0, ChoiceCount(kind) - 1)(rng_); break;
    }
    const game::RoundResult result = Settle(kind, choice, outcome);
    // The payout includes the stake. From 1000 coins a bet of 10 ends at 1010 on a win, 1000 on a
    // draw and 990 on a loss.
    const int64_t payout = result == game::RR_WIN ? 2 * bet : result == game::RR_DRAW ? bet : 0;
    rec.player.set_coins(rec.player.coins() - bet + payout);

    game::RoundRecord& r = rec.rounds.emplace_back();
    r.set_round_id(nextRoundId_++);
    r.set_kind(kind);
    r.set_choice(choice);
    r.set_outcome(outcome);
    r.set_result(result);
    r.set_bet(bet);
    r.set_payout(payout);
    r.set_coins(rec.player.coins());
    return r;
}

game::HistoryReply GameState::History(const game::HistoryRequest& request) {
    if (request.limit() < 0 || request.limit() > 50)
        return Refuse<game::HistoryReply>(game::RC_BAD_REQUEST, "limit must be 0 to 50");
    const size_t limit = request.limit() == 0 ? 20 : static_cast<size_t>(request.limit());
    std::lock_guard<std::mutex> lock(mutex_);
    PlayerRecord* rec = ByToken(request.token());
    if (!rec) return Refuse<game::HistoryReply>(game::RC_NOT_LOGGED_IN, "unknown token");

    game::HistoryReply reply;
    reply.set_code(game::RC_OK);
    // Ids grow with time, so the rounds before an id are a prefix of the list.
    auto end = rec->rounds.end();
    // The id need not be one of this player's. With rounds 3, 7, 9 and 12, both 8 and 9 put the
    // end at round 9; a limit of 1 then returns round 7 and sets more, because round 3 is left.
    if (request.before_round_id() != 0)
        end = std::lower_bound(rec->rounds.begin(), rec->rounds.end(), request.before_round_id(),
                               [](const game::RoundRecord& r, uint64_t id) { return r.round_id() < id; });
    auto it = end;
    while (it != rec->rounds.begin() && static_cast<size_t>(reply.rounds_size()) < limit) *reply.add_rounds() = *--it;
    reply.set_more(it != rec->rounds.begin());
    return reply;
}

game::OrderReply GameState::Order(const game::OrderRequest& request) {
    const Product* product = nullptr;
    for (const Product& p : Products())
        if (p.id == request.product_id()) product = &p;
    std::lock_guard<std::mutex> lock(mutex_);
    PlayerRecord* rec = ByToken(request.token());
    if (!rec) return Refuse<game::OrderReply>(game::RC_NOT_LOGGED_IN, "unknown token");
    // Checked after the token, so a caller who is not logged in learns that first, even when the
    // product is unknown as well.
    if (!product) return Refuse<game::OrderReply>(game::RC_UNKNOWN_PRODUCT, "unknown product");

    const std::string id = "order-" + std::to_string(nextOrderId_++);
    // The coins are copied into the order, and payment credits this copy.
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
    // Marked under the same lock that tested it, so two reports arriving together credit the coins
    // once.
    it->second.paid = true;
    // Players are keyed by account but the order holds a player id, hence the walk through the
    // records.
    for (auto& [account, rec] : players_) {
        if (rec.player.player_id() == it->second.playerId) {
            rec.player.set_coins(rec.player.coins() + it->second.coins);
            break;
        }
    }
    return PayResult::Credited;
}

}  // namespace tools
