/*
 * Builds a ProtoCodec from the descriptor set file on first use and hands the same instance to
 * later callers.
 */
#pragma once
// The codec over the test descriptor set (kinds.proto, legacy.proto).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/script/proto/ProtoCodec.h"

namespace velto_test {

inline const VeltoEngine::ProtoCodec& ProbeCodec() {
    static const auto codec = [] {
        std::ifstream in(PROBE_DESCRIPTOR_SET, std::ios::binary);
        // Stream buffer iterators copy the bytes unchanged; formatted reads would skip whitespace.
        const std::vector<uint8_t> set((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string why;
        auto c = VeltoEngine::ProtoCodec::FromDescriptorSet(set, &why);
        EXPECT_TRUE(c) << why;
        return c;
    }();
    return *codec;
}

}  // namespace velto_test
