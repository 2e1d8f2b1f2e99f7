// velto-gameserver: the sample game server on 127.0.0.1 until SIGINT/SIGTERM.
#include <csignal>
#include <iostream>

#include <cxxopts.hpp>

#include "tools/gameserver/GameServer.h"

// Turns the command line into server options, starts the server and then sleeps until an interrupt
// or terminate signal asks it to stop. Options are read and checked before anything is bound, so a
// bad argument ends with the usage text and status 2, while a failed start gives status 1. A
// normal stop and a help request both give 0.
int main(int argc, char** argv) {
    cxxopts::Options cli("velto-gameserver", "The sample game server for the demo (login, mini-game rounds, coin orders, payment reports)");
    cli.add_options()
        ("port", "port on 127.0.0.1 (0: a free one)", cxxopts::value<int>()->default_value("0"))
        ("seed", "seed of the mini-game draws (0: random)", cxxopts::value<uint64_t>()->default_value("0"))
        ("coins", "balance of a new player", cxxopts::value<int64_t>()->default_value("1000"))
        ("past-rounds", "rounds a new player has already played (a history to show)", cxxopts::value<int>()->default_value("0"))
        ("hold-round", "leave the Nth round request unanswered until the server stops (0: none)",
         cxxopts::value<size_t>()->default_value("0"))
        ("quiet", "no access log")
        ("h,help", "this help");
    tools::GameServerOptions options;
    int port = 0;
    try {
        auto args = cli.parse(argc, argv);
        // Answered before the other values are looked at, so help is shown even beside an
        // out-of-range number.
        if (args.count("help")) {
            std::cout << cli.help() << std::endl;
            return 0;
        }
        port = args["port"].as<int>();
        options.game.seed = args["seed"].as<uint64_t>();
        options.game.startCoins = args["coins"].as<int64_t>();
        options.game.pastRounds = args["past-rounds"].as<int>();
        // Thrown as the parser's own exception type so that it reaches the same handler as a parse
        // failure.
        if (options.game.pastRounds < 0 || options.game.pastRounds > 100000)
            throw cxxopts::exceptions::exception("--past-rounds wants 0 to 100000");
        options.holdRound = args["hold-round"].as<size_t>();
        options.accessLog = !args.count("quiet");
        if (!args.unmatched().empty()) throw cxxopts::exceptions::exception("unexpected argument " + args.unmatched()[0]);
    } catch (const cxxopts::exceptions::exception& e) {
        std::cerr << "velto-gameserver: " << e.what() << "\n" << cli.help() << std::endl;
        return 2;
    }

    // Blocked before the server's threads start, so they inherit the mask
    // and the signal is taken here by sigwait, for a clean stop.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    tools::GameServer server(options);
    std::string error;
    if (!server.Start(port, &error)) {
        std::cerr << "velto-gameserver: " << error << std::endl;
        return 1;
    }
    // With port 0 this line is how a caller learns the port that was picked; endl flushes it, so a
    // reader on a pipe sees it at once.
    std::cout << server.url() << std::endl;
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.Stop();
    return 0;
}
