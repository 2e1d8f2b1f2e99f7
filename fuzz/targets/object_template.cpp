// Object templates as the content pipeline reads them. Any text either
// fails with a reason or gives a tree that compiles again to a tree of the
// same shape, whose types and references can be checked without a crash.
#include <string>
#include <vector>

#include "engine/bundle/ObjectTemplate.h"
#include "engine/bundle/TemplateRef.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(velto_fuzz::Text(data, size));
    std::string compiled, why;
    {
        // The same bytes as a scene, and as the compiled forms a bundle holds.
        std::string scene;
        (void)engine::CompileScene(text, scene);
        engine::TemplateNode node;
        (void)engine::LoadCompiledTemplate(text, node);
        std::vector<engine::TemplateNode> roots;
        (void)engine::LoadCompiledScene(text, roots);
    }
    if (!engine::CompileTemplate(text, compiled, &why)) {
        FUZZ_CHECK(!why.empty());
        return 0;
    }
    engine::TemplateNode root;
    FUZZ_CHECK(engine::LoadCompiledTemplate(compiled, root, &why));
    (void)engine::CheckTemplateTypes(root);
    (void)engine::CheckTemplateRefs(root, [](const std::string& p) { return p.size() % 2 == 0; });
    std::string again;
    FUZZ_CHECK(engine::CompileTemplate(engine::TemplateToJson(root).dump(), again, &why));
    engine::TemplateNode second;
    FUZZ_CHECK(engine::LoadCompiledTemplate(again, second, &why));
    FUZZ_CHECK(second.children.size() == root.children.size() && second.components.size() == root.components.size());
    return 0;
}
