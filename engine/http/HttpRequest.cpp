/*
 * Builds a form POST by encoding the fields into one string, copying its bytes into the body and
 * setting the content type to match.
 */
#include "engine/http/HttpRequest.h"

#include "engine/http/HttpUrl.h"

namespace engine {

HttpRequest HttpRequest::PostForm(std::string url,
                                  const std::vector<std::pair<std::string, std::string>>& fields) {
    const std::string form = EncodeForm(fields);
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    r.body.assign(form.begin(), form.end());
    r.headers.Set("Content-Type", "application/x-www-form-urlencoded");
    return r;
}

}  // namespace engine
