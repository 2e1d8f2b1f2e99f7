/*
 * Keeps fields in a plain list searched from the front, so duplicates may coexist, the earliest
 * one wins a lookup, and a field replaced through Set moves to the end.
 */
#include "engine/http/HttpHeaders.h"

#include <algorithm>

namespace engine {

bool HttpHeaders::NameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds only ASCII letters and by hand, so the result does not depend on the locale:
        // "ETag" equals "etag".
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void HttpHeaders::Add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::Set(std::string name, std::string value) {
    // Must come before the Add, which moves the name away.
    Remove(name);
    Add(std::move(name), std::move(value));
}

void HttpHeaders::Remove(std::string_view name) {
    fields_.erase(std::remove_if(fields_.begin(), fields_.end(),
                                 [&](const Field& f) { return NameEquals(f.first, name); }),
                  fields_.end());
}

// The pointer refers into the list, so it holds only until the fields are next changed.
const std::string* HttpHeaders::Find(std::string_view name) const {
    for (const auto& f : fields_)
        if (NameEquals(f.first, name)) return &f.second;
    return nullptr;
}

std::string HttpHeaders::Get(std::string_view name, std::string_view fallback) const {
    const std::string* v = Find(name);
    return v ? *v : std::string(fallback);
}

}  // namespace engine
