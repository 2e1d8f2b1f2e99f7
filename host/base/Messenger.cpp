/*
 * Handles the parts of the event bus that need no compile-time argument types: listeners of any
 * form, broadcasts from outside values, and upkeep of the shared table. Typed adds, removals and
 * broadcasts are templates in the header and work on the same entries. When a removal empties an
 * event, its entry goes too, and with it the fixed type, so the next typed listener or broadcast
 * decides it anew.
 */
#include "host/base/Messenger.h"

#include <algorithm>

#include "host/base/DebugInfo.h"

namespace VeltoEngine {

std::string Messenger::InconsistentSignature(const std::string& eventType, const Entry& entry,
                                             std::type_index added) {
    return "Attempting to add listener with inconsistent signature for event type \"" + eventType +
           "\". Current listeners have type " + (entry.type ? DemangledName(*entry.type) : std::string("(any)")) +
           " and listener being added has type " + DemangledName(added) + ".";
}

void Messenger::AddAnyListener(const std::string& eventType, AnyListener listener) {
    if (!listener.call) return;
    // A new event gets an entry without a type here.
    eventTable[eventType].handlers.push_back(
        Handler{std::any(), std::make_shared<const AnyListener>(std::move(listener))});
}

void Messenger::RemoveAnyListener(const std::string& eventType, const void* identity) {
    auto it = eventTable.find(eventType);
    if (it == eventTable.end()) return;
    auto& handlers = it->second.handlers;
    // The test comes before the decrement: two handlers give i = 1, then 0, and an empty list
    // never wraps the unsigned index.
    for (size_t i = handlers.size(); i-- > 0;) {
        if (handlers[i].any && handlers[i].any->identity == identity) {
            handlers.erase(handlers.begin() + static_cast<long>(i));
            break;
        }
    }
    if (handlers.empty()) eventTable.erase(it);
}

void Messenger::RemoveAnyListenersOf(const void* owner) {
    for (auto it = eventTable.begin(); it != eventTable.end();) {
        auto& handlers = it->second.handlers;
        std::erase_if(handlers, [owner](const Handler& h) { return h.any && h.any->owner == owner; });
        it = handlers.empty() ? eventTable.erase(it) : std::next(it);
    }
}

bool Messenger::BroadcastFrom(const std::string& eventType, const EventArgSource& source) {
    auto it = eventTable.find(eventType);
    if (it == eventTable.end()) return true;  // no listener: nothing to do
    // Null until a type is fixed, and also when that type takes references.
    if (!it->second.fromSource) return false;
    // Throws MessengerException on a wrong argument count or a failed conversion, before any
    // listener runs.
    it->second.fromSource(eventType, source);
    return true;
}

void Messenger::MarkAsPermanent(const std::string& eventType) { permanentMessages.push_back(eventType); }

// Marks are matched by name and outlive the pass, so an event can be marked before it has
// listeners.
void Messenger::Cleanup() {
    for (auto it = eventTable.begin(); it != eventTable.end();) {
        const bool keep =
            std::find(permanentMessages.begin(), permanentMessages.end(), it->first) != permanentMessages.end();
        it = keep ? std::next(it) : eventTable.erase(it);
    }
}

void Messenger::PrintEventTable() {
    DebugInfo::Log("\t\t\t=== MESSENGER PrintEventTable ===", LogLevel::Normal);
    for (const auto& [name, entry] : eventTable)
        DebugInfo::Log("\t\t\t" + name + "\t\t" + (entry.type ? DemangledName(*entry.type) : std::string("(any)")) +
                           " x" + std::to_string(entry.handlers.size()),
                       LogLevel::Normal);
    DebugInfo::Log("", LogLevel::Normal);
}

size_t Messenger::ListenerCount(const std::string& eventType) {
    auto it = eventTable.find(eventType);
    return it == eventTable.end() ? 0 : it->second.handlers.size();
}

}  // namespace VeltoEngine
