#pragma once
// Header fields of a request or a reply, in order, looked up by name without
// regard to case (HTTP field names are case-insensitive).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class HttpHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}

    // Adds a field, keeping any of the same name.
    void Add(std::string name, std::string value);
    // Replaces every field of that name with this one.
    void Set(std::string name, std::string value);
    void Remove(std::string_view name);
    void Clear() { fields_.clear(); }

    // The first field of that name, or nullptr.
    const std::string* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // The first value of that name, or `fallback`.
    std::string Get(std::string_view name, std::string_view fallback = {}) const;

    bool empty() const { return fields_.empty(); }
    size_t size() const { return fields_.size(); }
    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }

    static bool NameEquals(std::string_view a, std::string_view b);

private:
    std::vector<Field> fields_;
};

}  // namespace engine
