#pragma once
// The string-keyed event bus. All listeners of one event share one listener
// type; a broadcast calls them synchronously in the order they were added.
//
// A script's listener has no type of its own: it takes the event's, that of
// the event's other listeners or, when it has none yet, of the event's first
// broadcast, and hears every argument of a broadcast. A script's broadcast
// hands its values over as that type (they are read as the event's argument
// types), so host and script listeners hear each other both ways.
#include <any>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/base/Callback.h"
#include "host/base/TypeName.h"

namespace VeltoEngine {

// Raised by the bus for a listener-type mismatch or a removal from an event
// whose handler is none. The table is unchanged by a failed call.
class MessengerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments of one broadcast as a listener of any form sees them: their
// types and addresses, valid during the call.
struct EventArgs {
    size_t count = 0;
    const std::type_index* types = nullptr;
    const void* const* values = nullptr;
};

// Arguments from outside C++ (a script's broadcast), read one by one as the
// types the event's listeners take.
class EventArgSource {
public:
    virtual ~EventArgSource() = default;
    virtual size_t Count() const = 0;
    // Writes argument i into `out`, a std::optional<T> for `type` T; false
    // when it does not convert to T.
    virtual bool Read(size_t i, std::type_index type, void* out) const = 0;
};

// A listener of any form (a script function), found again by `identity`
// and dropped with the rest of its `owner`'s.
struct AnyListener {
    const void* identity = nullptr;
    const void* owner = nullptr;
    std::function<void(const EventArgs&)> call;
};

class Messenger {
public:
    template <class... Args>
    static void AddListener(const std::string& eventType, Callback<Args...> handler) {
        // A none handler would leave an entry that every later broadcast
        // trips over; it is ignored.
        if (!handler) return;
        auto it = eventTable.find(eventType);
        if (it != eventTable.end() && it->second.type && *it->second.type != typeid(Callback<Args...>))
            throw MessengerException(InconsistentSignature(eventType, it->second, typeid(Callback<Args...>)));
        Entry& entry = eventTable[eventType];
        Fix<Args...>(entry);
        entry.handlers.push_back(Handler{std::any(std::move(handler)), nullptr});
    }

    template <class... Args>
    static void RemoveListener(const std::string& eventType, const Callback<Args...>& handler) {
        auto it = eventTable.find(eventType);
        if (it == eventTable.end()) return;
        Entry& entry = it->second;
        if (entry.handlers.empty())
            throw MessengerException("Attempting to remove listener with for event type \"" + eventType +
                                     "\" but current listener is null.");
        if (entry.type && *entry.type != typeid(Callback<Args...>))
            throw MessengerException(InconsistentSignature(eventType, entry, typeid(Callback<Args...>)));
        for (size_t i = entry.handlers.size(); i-- > 0;) {
            const Handler& h = entry.handlers[i];
            if (!h.any && std::any_cast<const Callback<Args...>&>(h.typed) == handler) {
                entry.handlers.erase(entry.handlers.begin() + static_cast<long>(i));
                break;
            }
        }
        if (entry.handlers.empty()) eventTable.erase(it);
    }

    // A listener of any form; it takes the event's type.
    static void AddAnyListener(const std::string& eventType, AnyListener listener);
    // Removes the last listener of any form with that identity.
    static void RemoveAnyListener(const std::string& eventType, const void* identity);
    // Drops every listener of any form of `owner` (a script state closing).
    static void RemoveAnyListenersOf(const void* owner);

    // Calls every listener. The list is copied first, so a listener may add
    // or remove listeners (of this or any event) without breaking the pass.
    template <class... Args>
    static void Broadcast(const std::string& eventType, Args&&... args) {
        using Cb = Callback<std::decay_t<Args>...>;
        auto it = eventTable.find(eventType);
        if (it == eventTable.end()) return;
        Entry& entry = it->second;
        if (!entry.type) Fix<std::decay_t<Args>...>(entry);  // the first broadcast decides
        else if (*entry.type != typeid(Cb))
            throw MessengerException("Broadcasting message \"" + eventType +
                                     "\" but listeners have a different signature than the broadcaster (" +
                                     DemangledName(typeid(Cb)) + ", listeners " + DemangledName(*entry.type) +
                                     ").");
        const std::vector<Handler> snapshot = entry.handlers;
        // What a listener of any form sees: the values as the type says.
        std::optional<std::tuple<std::decay_t<Args>...>> decayed;
        const std::array<std::type_index, sizeof...(Args)> types{std::type_index(typeid(std::decay_t<Args>))...};
        std::array<const void*, sizeof...(Args)> values{};
        for (const Handler& h : snapshot) {
            if (!h.any) {
                std::any_cast<const Cb&>(h.typed)(args...);
                continue;
            }
            if (!decayed) {
                decayed.emplace(args...);
                values = std::apply([](const auto&... v) { return std::array<const void*, sizeof...(Args)>{&v...}; },
                                    *decayed);
            }
            h.any->call(EventArgs{sizeof...(Args), types.data(), values.data()});
        }
    }

    // A broadcast of values from outside C++: read as the event's argument
    // types and broadcast as those. False (nothing done) when the event has
    // no type yet; the caller then gives it one with a typed Broadcast.
    static bool BroadcastFrom(const std::string& eventType, const EventArgSource& source);

    static void MarkAsPermanent(const std::string& eventType);
    // Drops every event not marked permanent.
    static void Cleanup();
    static void PrintEventTable();
    // Number of listeners of an event (0 when it has none).
    static size_t ListenerCount(const std::string& eventType);

private:
    struct Handler {
        std::any typed;                           // a Callback of the entry's type
        std::shared_ptr<const AnyListener> any;   // or a listener of any form
    };
    using SourceBroadcast = void (*)(const std::string&, const EventArgSource&);
    struct Entry {
        // None while only listeners of any form are there and nothing was
        // broadcast yet.
        std::optional<std::type_index> type;
        SourceBroadcast fromSource = nullptr;
        std::vector<Handler> handlers;
    };

    template <class... Args>
    static void Fix(Entry& entry) {
        entry.type = typeid(Callback<Args...>);
        // Values from outside can only be broadcast as plain value types.
        if constexpr ((std::is_same_v<Args, std::decay_t<Args>> && ...)) entry.fromSource = &BroadcastFromSource<Args...>;
        else entry.fromSource = nullptr;
    }

    template <class... Args>
    static void BroadcastFromSource(const std::string& eventType, const EventArgSource& source) {
        if (source.Count() != sizeof...(Args))
            throw MessengerException("Broadcasting message \"" + eventType + "\" with " +
                                     std::to_string(source.Count()) + " arguments but listeners take " +
                                     std::to_string(sizeof...(Args)) + " (" +
                                     DemangledName(typeid(Callback<Args...>)) + ").");
        std::tuple<std::optional<Args>...> read;
        ReadAll(eventType, source, read, std::index_sequence_for<Args...>{});
        std::apply([&](auto&... v) { Broadcast(eventType, *v...); }, read);
    }

    template <class Tuple, size_t... I>
    static void ReadAll(const std::string& eventType, const EventArgSource& source, Tuple& read,
                        std::index_sequence<I...>) {
        (ReadOne<I>(eventType, source, std::get<I>(read)), ...);
    }
    template <size_t I, class T>
    static void ReadOne(const std::string& eventType, const EventArgSource& source, std::optional<T>& out) {
        if (!source.Read(I, typeid(T), &out) || !out)
            throw MessengerException("Broadcasting message \"" + eventType + "\": argument " +
                                     std::to_string(I + 1) + " is not a " + DemangledName(typeid(T)) +
                                     " as the listeners take it.");
    }

    static std::string InconsistentSignature(const std::string& eventType, const Entry& entry,
                                             std::type_index added);

    inline static std::map<std::string, Entry> eventTable;
    inline static std::vector<std::string> permanentMessages;
};

}  // namespace VeltoEngine
