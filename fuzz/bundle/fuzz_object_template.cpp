// Object templates and scene files, in their JSON text and compiled forms.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/ObjectTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string compiled;
    engine::CompileTemplate(bytes, compiled);
    engine::CompileScene(bytes, compiled);
    engine::TemplateNode node;
    engine::LoadCompiledTemplate(bytes, node);
    std::vector<engine::TemplateNode> roots;
    engine::LoadCompiledScene(bytes, roots);
    return 0;
}
