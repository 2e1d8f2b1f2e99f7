#include "host/base/Messenger.h"

#include <algorithm>

#include "host/base/DebugInfo.h"

namespace VeltoEngine {

std::string Messenger::InconsistentSignature(const std::string& eventType, const Entry& entry,
                                             std::type_index added) {
    return "Attempting to add listener with inconsistent signature for event type \"" + eventType +
           "\". Current listeners have type " + DemangledName(entry.type) + " and listener being added has type " +
           DemangledName(added) + ".";
}

void Messenger::MarkAsPermanent(const std::string& eventType) { permanentMessages.push_back(eventType); }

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
        DebugInfo::Log("\t\t\t" + name + "\t\t" + DemangledName(entry.type) + " x" +
                        std::to_string(entry.handlers.size()), LogLevel::Normal);
    DebugInfo::Log("", LogLevel::Normal);
}

size_t Messenger::ListenerCount(const std::string& eventType) {
    auto it = eventTable.find(eventType);
    return it == eventTable.end() ? 0 : it->second.handlers.size();
}

}  // namespace VeltoEngine
