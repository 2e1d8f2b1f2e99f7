/*
 * Exercises the static event table, where callbacks are registered under a name and a broadcast
 * calls them with its arguments. Most tests bind callbacks to recorders, which append their tags
 * to one shared log, then broadcast and compare the log, so both the order and the number of calls
 * are checked. The table outlives a single test, so the fixture calls Cleanup when each one ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/Messenger.h"

using VeltoEngine::Callback;
using VeltoEngine::Messenger;
using VeltoEngine::MessengerException;

namespace {

// Writes to a log it does not own. Callbacks are bound to a recorder's address, so it must stay in
// place while they can still be called.
struct Recorder {
    std::vector<std::string>* out;
    std::string tag;
    void Hit() { out->push_back(tag); }
    void HitInt(int v) { out->push_back(tag + std::to_string(v)); }
};

struct MessengerTest : ::testing::Test {
    std::vector<std::string> log;
    Recorder a{&log, "a"}, b{&log, "b"};
    // The destructor body runs before the members are destroyed, so the recorders and the log
    // still exist during the cleanup.
    ~MessengerTest() override { Messenger::Cleanup(); }
};

}  // namespace

TEST_F(MessengerTest, ListenersRunInOrderAndTwiceWhenAddedTwice) {
    Messenger::AddListener("ev", Callback<>(&a, &Recorder::Hit));
    Messenger::AddListener("ev", Callback<>(&b, &Recorder::Hit));
    Messenger::AddListener("ev", Callback<>(&a, &Recorder::Hit));
    Messenger::Broadcast("ev");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(MessengerTest, RemoveTakesTheLastOccurrenceAndTheLastRemovalDeletesTheEvent) {
    Messenger::RemoveListener("never", Callback<>(&a, &Recorder::Hit));  // nothing registered: nothing happens
    Messenger::AddListener("ev", Callback<>(&a, &Recorder::Hit));
    Messenger::AddListener("ev", Callback<>(&b, &Recorder::Hit));
    Messenger::AddListener("ev", Callback<>(&a, &Recorder::Hit));
    // A newly made callback matches the registered one by its object and method. Of a, b, a the
    // last goes and a, b stay; removing the first would leave b, a.
    Messenger::RemoveListener("ev", Callback<>(&a, &Recorder::Hit));
    Messenger::Broadcast("ev");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    Messenger::RemoveListener("ev", Callback<>(&a, &Recorder::Hit));
    Messenger::RemoveListener("ev", Callback<>(&b, &Recorder::Hit));
    EXPECT_EQ(Messenger::ListenerCount("ev"), 0u);
    // Deleted: a broadcast of any signature does nothing.
    EXPECT_NO_THROW(Messenger::Broadcast("ev", 5));
}

TEST_F(MessengerTest, SignatureMismatchesFailAndLeaveTheTableAsItWas) {
    Messenger::AddListener("ev", Callback<>(&a, &Recorder::Hit));
    // The first listener fixed the event's signature as one without arguments, so adding, removing
    // or broadcasting with an int throws.
    EXPECT_THROW(Messenger::AddListener("ev", Callback<int>(&b, &Recorder::HitInt)), MessengerException);
    EXPECT_THROW(Messenger::RemoveListener("ev", Callback<int>(&b, &Recorder::HitInt)), MessengerException);
    EXPECT_THROW(Messenger::Broadcast("ev", 1), MessengerException);
    // After three failed calls the one valid listener still runs exactly once.
    Messenger::Broadcast("ev");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    // That this call throws is already checked above; here the message must name the event and the
    // offered callback type.
    try {
        Messenger::AddListener("ev", Callback<int>(&b, &Recorder::HitInt));
    } catch (const MessengerException& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("\"ev\""), std::string::npos);
        EXPECT_NE(what.find("Callback<int>"), std::string::npos);
    }
}

TEST_F(MessengerTest, TypedArgumentsReachTheListeners) {
    Messenger::AddListener("n", Callback<int>(&a, &Recorder::HitInt));
    Messenger::Broadcast("n", 7);
    EXPECT_EQ(log, (std::vector<std::string>{"a7"}));
}

TEST_F(MessengerTest, ANoneHandlerIsIgnored) {
    Messenger::AddListener("ev", Callback<>());
    // A null object counts as no handler even with a real method.
    Messenger::AddListener("ev", Callback<>(static_cast<Recorder*>(nullptr), &Recorder::Hit));
    EXPECT_EQ(Messenger::ListenerCount("ev"), 0u);
    Messenger::AddListener("ev", Callback<>(&a, &Recorder::Hit));
    EXPECT_NO_THROW(Messenger::Broadcast("ev"));
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(MessengerTest, ListenersMayChangeTheTableDuringABroadcast) {
    // The first listener removes itself and the second, and adds a third;
    // this broadcast still calls the listeners it started with.
    Callback<> second(&b, &Recorder::Hit);
    Recorder c{&log, "c"};
    Callback<> third(&c, &Recorder::Hit);
    // Declared before it is assigned, so that the lambda can refer to it and remove itself.
    Callback<> first;
    first = Callback<>(&log, "first", [&] {
        log.push_back("first");
        Messenger::RemoveListener("ev", first);
        Messenger::RemoveListener("ev", second);
        Messenger::AddListener("ev", third);
        Messenger::AddListener("other", third);
    });
    Messenger::AddListener("ev", first);
    Messenger::AddListener("ev", second);
    Messenger::Broadcast("ev");
    // b still runs although it was removed before its turn, and c, added meanwhile, waits for the
    // next broadcast.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "b"}));
    log.clear();
    Messenger::Broadcast("ev");
    EXPECT_EQ(log, (std::vector<std::string>{"c"}));
}

TEST_F(MessengerTest, CleanupKeepsPermanentEvents) {
    Messenger::AddListener("keep", Callback<>(&a, &Recorder::Hit));
    Messenger::AddListener("drop", Callback<>(&b, &Recorder::Hit));
    Messenger::MarkAsPermanent("keep");
    Messenger::Cleanup();
    EXPECT_EQ(Messenger::ListenerCount("keep"), 1u);
    EXPECT_EQ(Messenger::ListenerCount("drop"), 0u);
}
