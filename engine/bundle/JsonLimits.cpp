/*
 * Reads JSON or CBOR in two passes over the same bytes. The first feeds a SAX handler that keeps
 * only a depth counter and can stop the reader early; the second builds the document, and runs
 * only when the first got through. Both public functions are one routine with a format flag, and
 * failures come back as false with a reason.
 */
#include "engine/bundle/JsonLimits.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Counts nesting only; refuses past the bound.
class DepthCheck : public nlohmann::json_sax<Json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Depth 256 still passes; the 257th open container returns false, which ends the parse with
    // depth_ left at 257, so tooDeep() can tell this stop from a syntax error.
    bool start_object(std::size_t) override { return ++depth_ <= kMaxJsonDepth; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_ <= kMaxJsonDepth; }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
    bool tooDeep() const { return depth_ > kMaxJsonDepth; }

private:
    int depth_ = 0;
};

bool Parse(std::string_view b, bool cbor, Json& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    try {
        DepthCheck check;
        const bool ok = cbor ? Json::sax_parse(b.begin(), b.end(), &check, Json::input_format_t::cbor)
                             : Json::sax_parse(b.begin(), b.end(), &check);
        if (!ok) return fail(check.tooDeep() ? "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
                                             : cbor ? "not valid CBOR" : "not valid JSON");
        // out is assigned only once the second pass has a whole document, so a failure leaves it
        // as it was.
        out = cbor ? Json::from_cbor(b.begin(), b.end()) : Json::parse(b.begin(), b.end());
        return true;
    } catch (const Json::exception& e) {
        return fail(std::string(cbor ? "not valid CBOR: " : "not valid JSON: ") + e.what());
    } catch (const std::bad_alloc&) {
        return fail("too large");
    }
}

}  // namespace

bool ParseJsonLimited(std::string_view text, Json& out, std::string* error) { return Parse(text, false, out, error); }
bool ParseCborLimited(std::string_view bytes, Json& out, std::string* error) { return Parse(bytes, true, out, error); }

}  // namespace engine
