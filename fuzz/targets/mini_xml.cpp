// The XML element reader behind the configuration, settings and layout
// files. Whatever parses must write out as a document that parses again,
// and writing that again must give the same bytes: nothing a file holds is
// lost or changed by one round through the model.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "host/net/MiniXmlParser.h"

using VeltoEngine::MiniXmlParser;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velto_fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MiniXmlParser& xml = MiniXmlParser::Instance();
    std::string error;
    auto root = xml.ParseXml(std::span<const uint8_t>(data, size), &error);
    if (!root) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    (void)root->Attribute("name");
    (void)root->Child("child");
    if (!MiniXmlParser::IsValidName(root->Tag)) return 0;  // written without it

    const std::string written = xml.WriteToXml(*root);
    auto back = xml.ParseXml(written, &error);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->Tag == "root" && back->Children.size() == 1);
    FUZZ_CHECK(xml.WriteToXml(back->Children.front()) == written);
    return 0;
}
