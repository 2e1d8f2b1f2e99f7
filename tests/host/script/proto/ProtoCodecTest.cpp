/*
 * Checks which message types the game and probe codecs list, and how ProtoCodec reports failure.
 * Decode and FromDescriptorSet give an empty result and put the reason in `why`, whose wording the
 * tests compare.
 */
#include "host/script/proto/ProtoCodec.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include "ProbeCodec.h"

using VeltoEngine::ProtoCodec;

TEST(ProtoCodec, TheGameCodecKnowsEveryMessageOfTheProtocol) {
    const auto& names = ProtoCodec::Game().MessageNames();
    for (const char* name : {"game.LoginRequest", "game.LoginReply", "game.Player", "game.RoundRequest",
                             "game.RoundReply", "game.OrderRequest", "game.OrderReply"})
        EXPECT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << name;
    // Map entries are nested messages too.
    const auto& probe = velto_test::ProbeCodec().MessageNames();
    EXPECT_TRUE(std::find(probe.begin(), probe.end(), "probe.AllKinds.ScoresEntry") != probe.end());
}

TEST(ProtoCodec, DecodeNamesWhatIsWrong) {
    const ProtoCodec& codec = velto_test::ProbeCodec();
    std::string why;
    // The empty input is valid in itself, as the last check shows, so the type name alone causes
    // this failure.
    EXPECT_FALSE(codec.Decode("probe.Nope", {}, &why));
    EXPECT_EQ(why, "unknown message type \"probe.Nope\"");
    // The tag byte 0x72 is 14 * 8 + 2: field 14, length-delimited.
    const std::vector<uint8_t> cut = {0x72, 0x05, 'a'};  // field 14 says 5 bytes, 1 follows
    EXPECT_FALSE(codec.Decode("probe.AllKinds", cut, &why));
    EXPECT_EQ(why, "the bytes are not a probe.AllKinds");
    const std::vector<uint8_t> badText = {0x72, 0x02, 0xff, 0xfe};  // proto3 string, not UTF-8
    EXPECT_FALSE(codec.Decode("probe.AllKinds", badText, &why));
    EXPECT_TRUE(codec.Decode("probe.AllKinds", {}, &why));
}

TEST(ProtoCodec, BrokenDescriptorSetsAreRefused) {
    std::string why;
    // Read as a tag, these bytes are 255 = 31 * 8 + 7, and wire type 7 does not exist.
    const std::vector<uint8_t> junk = {0xff, 0x01};
    EXPECT_FALSE(ProtoCodec::FromDescriptorSet(junk, &why));
    EXPECT_EQ(why, "the descriptor set does not parse");

    // A file whose import is not in the set.
    google::protobuf::FileDescriptorSet set;
    auto* file = set.add_file();
    file->set_name("lonely.proto");
    file->add_dependency("missing.proto");
    // This set parses, so the failure comes later, when the file is built and its import cannot be
    // resolved.
    const std::string bytes = set.SerializeAsString();
    EXPECT_FALSE(ProtoCodec::FromDescriptorSet(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &why));
    EXPECT_NE(why.find("cannot build lonely.proto"), std::string::npos) << why;
}
