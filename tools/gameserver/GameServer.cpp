#include "tools/gameserver/GameServer.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "host/net/NetworkPacket.h"

namespace tools {

struct GameServer::Impl {
    explicit Impl(GameServerOptions o) : options(o), state(o.game) {}

    GameServerOptions options;
    GameState state;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> listenEnded{false};
    bool started = false;

    mutable std::mutex mutex;
    std::condition_variable stopCv;
    bool stopping = false;
    std::map<std::string, GameServerFault> faults;
    size_t requests = 0;
    std::map<std::string, size_t> requestsByPath;

    // Answers the fault for this path, if one is set. Runs on a worker thread.
    bool Fault(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock<std::mutex> lock(mutex);
        ++requests;
        const size_t nth = ++requestsByPath[req.path];
        if (options.holdRound != 0 && nth == options.holdRound && req.path == "/game/round") {
            stopCv.wait(lock, [this] { return stopping; });
            res.status = 503;
            res.set_content("held until the server stopped", "text/plain");
            return true;
        }
        auto it = faults.find(req.path);
        if (it == faults.end()) return false;
        const GameServerFault fault = it->second;
        stopCv.wait_for(lock, fault.delay, [this] { return stopping; });
        res.status = fault.status;
        res.set_content("injected fault", "text/plain");
        return true;
    }
};

namespace {

// One protobuf request/reply route.
template <class Req, class Rep>
void Route(httplib::Server& server, const char* path, GameState& state, Rep (GameState::*handle)(const Req&)) {
    server.Post(path, [&state, handle](const httplib::Request& req, httplib::Response& res) {
        Req request;
        if (!request.ParseFromString(req.body)) {
            res.status = 400;
            res.set_content("the body is not a " + Req::descriptor()->full_name(), "text/plain");
            return;
        }
        const Rep reply = (state.*handle)(request);
        res.set_content(reply.SerializeAsString(), "application/x-protobuf");
    });
}

// A framed request: the frame's class name picks the request message.
using FramedHandler = std::function<std::shared_ptr<google::protobuf::Message>(const VeltoEngine::NetworkPacket&)>;

template <class Req, class Rep>
FramedHandler Framed(GameState& state, Rep (GameState::*handle)(const Req&)) {
    return [&state, handle](const VeltoEngine::NetworkPacket& packet) -> std::shared_ptr<google::protobuf::Message> {
        auto request = packet.UnSerialize<Req>();
        if (!request) return nullptr;
        return std::make_shared<Rep>((state.*handle)(*request));
    };
}

}  // namespace

GameServer::GameServer(GameServerOptions options) : impl_(std::make_unique<Impl>(options)) {}

GameServer::~GameServer() { Stop(); }

GameState& GameServer::state() { return impl_->state; }

std::string GameServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

bool GameServer::Start(int port, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (impl_->started) return fail("a server starts once; make a new one");
    if (port < 0 || port > 65535) return fail("bad port " + std::to_string(port));

    Impl& impl = *impl_;
    httplib::Server& svr = impl.server;
    // An idle keep-alive connection would hold Stop for its whole time-out.
    svr.set_keep_alive_timeout(1);
    svr.set_payload_max_length(impl.options.maxRequestBytes);
    // The library's default adds SO_REUSEPORT, which lets a second server
    // share a busy port silently; a taken port must be an error.
    svr.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    svr.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response& res) {
        return impl.Fault(req, res) ? httplib::Server::HandlerResponse::Handled
                                    : httplib::Server::HandlerResponse::Unhandled;
    });
    if (impl.options.accessLog) {
        // Method, path and status only: bodies carry tokens and player data.
        svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            engine::LogInfo(req.method + " " + req.path + " " + std::to_string(res.status));
        });
    }

    GameState& state = impl.state;
    Route(svr, "/game/login", state, &GameState::Login);
    Route(svr, "/game/player", state, &GameState::PlayerInfo);
    Route(svr, "/game/round", state, &GameState::Round);
    Route(svr, "/game/history", state, &GameState::History);
    Route(svr, "/game/order", state, &GameState::Order);
    // The same requests as framed packets, for host code that exchanges
    // typed messages; the reply is framed (and compressed) the same way.
    const std::map<std::string, FramedHandler> framed = {
        {game::LoginRequest::descriptor()->full_name(), Framed(state, &GameState::Login)},
        {game::PlayerRequest::descriptor()->full_name(), Framed(state, &GameState::PlayerInfo)},
        {game::RoundRequest::descriptor()->full_name(), Framed(state, &GameState::Round)},
        {game::HistoryRequest::descriptor()->full_name(), Framed(state, &GameState::History)},
        {game::OrderRequest::descriptor()->full_name(), Framed(state, &GameState::Order)},
    };
    svr.Post("/game/packet", [framed](const httplib::Request& req, httplib::Response& res) {
        auto refuse = [&](const std::string& why) {
            res.status = 400;
            res.set_content(why, "text/plain");
        };
        std::string why;
        auto packet = VeltoEngine::NetworkPacket::UnSerialize(
            std::span(reinterpret_cast<const uint8_t*>(req.body.data()), req.body.size()), &why);
        if (!packet) return refuse("bad frame: " + why);
        packet->UnSerialize();
        auto handler = framed.find(packet->ProtoClassName);
        if (handler == framed.end()) return refuse("no request is called \"" + packet->ProtoClassName + "\"");
        auto reply = handler->second(*packet);
        if (!reply) return refuse("the body is not a " + packet->ProtoClassName);
        const auto frame = VeltoEngine::NetworkPacket(std::move(reply)).Serialize();
        res.set_content(std::string(frame.begin(), frame.end()), "application/octet-stream");
    });
    svr.Post("/pay/report", [&state](const httplib::Request& req, httplib::Response& res) {
        auto answer = [&](int status, const char* text) {
            res.status = status;
            res.set_content(text, "text/plain");
        };
        if (!req.has_param("orderId") || req.get_param_value("orderId").empty())
            return answer(400, "orderId is missing");
        if (req.get_param_value("status") != "1") return answer(400, "status must be 1");
        switch (state.ReportPaid(req.get_param_value("orderId"))) {
        case GameState::PayResult::UnknownOrder: return answer(404, "unknown order");
        case GameState::PayResult::Credited:
        case GameState::PayResult::AlreadyPaid: return answer(200, "ok");
        }
    });
    svr.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    const int bound = port == 0 ? svr.bind_to_any_port("127.0.0.1") : (svr.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
    port_ = bound;
    impl.started = true;
    // Connections made now wait in the listen backlog until the loop runs.
    impl.thread = std::thread([&impl] {
        impl.server.listen_after_bind();
        impl.listenEnded = true;
    });
    return true;
}

void GameServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopCv.notify_all();
    if (!impl_->thread.joinable()) return;
    // stop() acts only on a running loop; wait until the thread got there.
    while (!impl_->server.is_running() && !impl_->listenEnded) std::this_thread::yield();
    impl_->server.stop();
    impl_->thread.join();
}

void GameServer::InjectFault(const std::string& path, GameServerFault fault) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults[path] = fault;
}

void GameServer::ClearFaults() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults.clear();
}

size_t GameServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->requests;
}

size_t GameServer::RequestCount(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->requestsByPath.find(path);
    return it == impl_->requestsByPath.end() ? 0 : it->second;
}

}  // namespace tools
