#pragma once
// The string-keyed event bus. All listeners of one event share one listener
// type; a broadcast calls them synchronously in the order they were added.
#include <any>
#include <map>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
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

class Messenger {
public:
    template <class... Args>
    static void AddListener(const std::string& eventType, Callback<Args...> handler) {
        // A none handler would leave an entry that every later broadcast
        // trips over; it is ignored.
        if (!handler) return;
        auto it = eventTable.find(eventType);
        if (it != eventTable.end() && !it->second.handlers.empty() &&
            it->second.type != typeid(Callback<Args...>))
            throw MessengerException(InconsistentSignature(eventType, it->second, typeid(Callback<Args...>)));
        auto& entry = eventTable.try_emplace(eventType, Entry{typeid(Callback<Args...>), {}}).first->second;
        entry.type = typeid(Callback<Args...>);
        entry.handlers.emplace_back(std::move(handler));
    }

    template <class... Args>
    static void RemoveListener(const std::string& eventType, const Callback<Args...>& handler) {
        auto it = eventTable.find(eventType);
        if (it == eventTable.end()) return;
        Entry& entry = it->second;
        if (entry.handlers.empty())
            throw MessengerException("Attempting to remove listener with for event type \"" + eventType +
                                     "\" but current listener is null.");
        if (entry.type != typeid(Callback<Args...>))
            throw MessengerException(InconsistentSignature(eventType, entry, typeid(Callback<Args...>)));
        for (size_t i = entry.handlers.size(); i-- > 0;) {
            if (std::any_cast<const Callback<Args...>&>(entry.handlers[i]) == handler) {
                entry.handlers.erase(entry.handlers.begin() + static_cast<long>(i));
                break;
            }
        }
        if (entry.handlers.empty()) eventTable.erase(it);
    }

    // Calls every listener. The list is copied first, so a listener may add
    // or remove listeners (of this or any event) without breaking the pass.
    template <class... Args>
    static void Broadcast(const std::string& eventType, Args&&... args) {
        using Cb = Callback<std::decay_t<Args>...>;
        auto it = eventTable.find(eventType);
        if (it == eventTable.end()) return;
        if (it->second.type != typeid(Cb))
            throw MessengerException("Broadcasting message \"" + eventType +
                                     "\" but listeners have a different signature than the broadcaster (" +
                                     DemangledName(typeid(Cb)) + ", listeners " +
                                     DemangledName(it->second.type) + ").");
        const std::vector<std::any> snapshot = it->second.handlers;
        for (const auto& h : snapshot) std::any_cast<const Cb&>(h)(args...);
    }

    static void MarkAsPermanent(const std::string& eventType);
    // Drops every event not marked permanent.
    static void Cleanup();
    static void PrintEventTable();
    // Number of listeners of an event (0 when it has none).
    static size_t ListenerCount(const std::string& eventType);

private:
    struct Entry {
        std::type_index type;
        std::vector<std::any> handlers;
    };
    static std::string InconsistentSignature(const std::string& eventType, const Entry& entry,
                                             std::type_index added);

    inline static std::map<std::string, Entry> eventTable;
    inline static std::vector<std::string> permanentMessages;
};

}  // namespace VeltoEngine
