/*
 * Checks the frames that NetworkPacket writes and reads, and that the sample server accepts and
 * answers with them. A frame is a four-byte big-endian length, a type byte and a zero byte,
 * followed by a block made of a 32-byte name field and the message body. The static UnSerialize
 * turns a frame into a packet that holds the block; the member of the same name then reads the
 * class name, and its template form decodes the message. Some tests build frames by hand, because
 * Serialize would not produce the malformed ones. The cap on block size is shared by the whole
 * process, so tests that change it hold a CapGuard.
 */
#include "host/net/NetworkPacket.h"

#include <gtest/gtest.h>

#include <google/protobuf/util/message_differencer.h>
#include <httplib.h>

#include "engine/core/Log.h"
#include "host/net/LZMAUtility.h"
#include "host/net/ZlibUtility.h"
#include "proto/login.pb.h"
#include "proto/minigame.pb.h"
#include "tools/gameserver/GameServer.h"

using VeltoEngine::NetworkPacket;
using VeltoEngine::PackCompressType;

namespace {

// Fills with a repeatable pattern: from seed 1 the bytes run 1, 8, 15 and so on, wrapping at 256.
// It repeats after 256 bytes, so long blocks compress well.
std::vector<uint8_t> Filled(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// The length is written with its highest byte first and counts the whole frame, these six bytes
// included: a 40-byte block gives 0, 0, 0, 46.
std::vector<uint8_t> Header(uint32_t length, uint8_t type) {
    return {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length), type, 0};
}

// A frame around `payload` as it stands, with any type byte.
std::vector<uint8_t> RawFrame(const std::vector<uint8_t>& payload, uint8_t type) {
    // The payload is not compressed here, so for types 1 and 2 the caller has to pass bytes that
    // are already in that format, or wrong on purpose.
    std::vector<uint8_t> f(6 + payload.size());
    const auto head = Header(static_cast<uint32_t>(f.size()), type);
    std::copy(head.begin(), head.end(), f.begin());
    std::copy(payload.begin(), payload.end(), f.begin() + 6);
    return f;
}

std::shared_ptr<game::LoginRequest> Login(std::string account) {
    auto m = std::make_shared<game::LoginRequest>();
    m->set_account(std::move(account));
    m->set_channel("desktop");
    // The length 7 is given because a plain literal would end at the NUL: three letters, the NUL
    // and three more.
    m->set_device_id(std::string("dev\0ice", 7));  // NUL bytes inside a field
    return m;
}

// Restores the process-wide block cap.
struct CapGuard {
    // The cap is read when the guard is created, so the guard has to come before SetMaxBlockSize.
    // It also restores the cap when a failed ASSERT leaves the test early.
    uint64_t saved = NetworkPacket::MaxBlockSize();
    ~CapGuard() { NetworkPacket::SetMaxBlockSize(saved); }
};

}  // namespace

TEST(NetworkPacket, BlocksOverTheLimitAreCompressedAndTheBoundaryStaysPlain) {
    // name field (32) + body: 64 bytes plain, 65 compressed.
    for (size_t body : {size_t(8), size_t(32), size_t(33), size_t(2000)}) {
        NetworkPacket p("x", Filled(body));
        const auto frame = p.Serialize();
        const bool compressed = 32 + body > 64;
        // Type 0 marks a plain block, and 2 is the zlib compression that Serialize uses when it is
        // not told otherwise.
        EXPECT_EQ(frame[4], compressed ? 2 : 0) << body;
        EXPECT_EQ(frame[5], 0);
        if (!compressed) {
            EXPECT_EQ(frame.size(), 6 + 32 + body);
        }

        auto back = NetworkPacket::UnSerialize(frame);
        ASSERT_TRUE(back) << body;
        EXPECT_EQ(back->Holds(), NetworkPacket::Content::Block);
        // RawData is the block after inflating and still starts with the name field, so the body
        // begins at offset 32.
        ASSERT_EQ(back->RawData().size(), 32 + body);
        EXPECT_EQ(std::vector<uint8_t>(back->RawData().begin() + 32, back->RawData().end()), Filled(body));
        // The class name is taken out of the block by this call, a separate step from reading the
        // frame.
        back->UnSerialize();
        EXPECT_EQ(back->ProtoClassName, "x");
    }
}

TEST(NetworkPacket, APlainFortyByteBlockGivesAFortySixByteFrame) {
    const auto frame = NetworkPacket("abc", Filled(8)).Serialize();
    // The size is the 6-byte header, the 32-byte name field and the 8-byte body: 6 + 32 + 8 = 46.
    ASSERT_EQ(frame.size(), 46u);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 6), Header(46, 0));
    // The fourth byte is compared too, to show that a short name is followed by a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&frame[6]), 4), std::string("abc\0", 4));
}

TEST(NetworkPacket, ClassNamesUpToThirtyTwoBytesComeBackWhole) {
    // A name of 32 bytes fills the field and leaves no room for a closing zero, so the reader has
    // to stop at the field's end as well as at a zero.
    for (std::string name : {std::string("a"), std::string("game.RoundReply"), std::string(32, 'n')}) {
        auto back = NetworkPacket::UnSerialize(NetworkPacket(name, Filled(3)).Serialize());
        ASSERT_TRUE(back);
        back->UnSerialize();
        EXPECT_EQ(back->ProtoClassName, name);
    }
    NetworkPacket tooLong(std::string(33, 'n'), Filled(3));
    // The constructor accepts the long name; the exception comes when the packet is framed.
    EXPECT_THROW(tooLong.Serialize(), std::invalid_argument);
}

TEST(NetworkPacket, AMessageRoundTripsWithItsClassName) {
    struct Case { const char* name; std::string account; PackCompressType type; };
    for (const Case& c : {Case{"small, plain", "ab", PackCompressType::PCT_ZLIB},
                          Case{"large, zlib", std::string(5000, 'z'), PackCompressType::PCT_ZLIB},
                          Case{"large, LZMA", std::string(5000, 'l'), PackCompressType::PCT_LZMA}}) {
        const auto sent = Login(c.account);
        const auto frame = NetworkPacket(sent).Serialize(c.type);
        // The reader is not told which compression was used and has to go by the type byte in the
        // frame.
        auto back = NetworkPacket::UnSerialize(frame);
        ASSERT_TRUE(back) << c.name;
        back->UnSerialize();
        EXPECT_EQ(back->ProtoClassName, "game.LoginRequest") << c.name;
        auto got = back->UnSerialize<game::LoginRequest>();
        ASSERT_TRUE(got) << c.name;
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*got, *sent)) << c.name;
        // A block re-framed is the same frame: its name field is not added twice.
        EXPECT_EQ(back->Serialize(c.type), frame) << c.name;
    }
}

TEST(NetworkPacket, AnEmptyMessageIsANameFieldAlone) {
    const auto frame = NetworkPacket(std::make_shared<game::RoundReply>()).Serialize();
    // A message with no fields set serialises to zero bytes, so the frame ends right after the
    // name field.
    EXPECT_EQ(frame.size(), 6u + 32u);
    auto back = NetworkPacket::UnSerialize(frame);
    ASSERT_TRUE(back);
    auto got = back->UnSerialize<game::RoundReply>();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->ByteSizeLong(), 0u);
}

TEST(NetworkPacket, EachKindOfContentDecodesFromItsOwnBytes) {
    const auto sent = Login("who");
    const std::string bodyText = sent->SerializeAsString();
    const std::vector<uint8_t> body(bodyText.begin(), bodyText.end());

    // Name and body: the whole body is the message, the name is framed in front.
    NetworkPacket named("game.LoginRequest", body);
    EXPECT_EQ(named.Holds(), NetworkPacket::Content::Body);
    auto fromBody = named.UnSerialize<game::LoginRequest>();
    ASSERT_TRUE(fromBody);
    EXPECT_EQ(fromBody->device_id(), sent->device_id());
    // A packet made from a name and a body and one made from the object itself must give the same
    // bytes, so a receiver cannot tell them apart.
    EXPECT_EQ(named.Serialize(), NetworkPacket(sent).Serialize());
    EXPECT_TRUE(named.UnSerialize<game::LoginRequest>(body));

    // An object: handed back as it is, and only as its own class.
    NetworkPacket held(sent);
    // This compares pointers: the caller gets the very object that was put in, not an equal copy.
    EXPECT_EQ(held.UnSerialize<game::LoginRequest>(), sent);
    // When an object is held, it is returned and the bytes passed in are not decoded; an empty
    // span would otherwise give an empty message.
    EXPECT_EQ(held.UnSerialize<game::LoginRequest>(std::span<const uint8_t>()), sent);
    EXPECT_THROW(held.UnSerialize<game::RoundReply>(), std::bad_cast);
    // A null message gives a null result, not the bad_cast thrown for the wrong class.
    EXPECT_EQ(NetworkPacket(std::shared_ptr<const game::LoginRequest>()).UnSerialize<game::LoginRequest>(), nullptr);

    // Bytes that are not the message give none.
    engine::ScopedLogCapture log;
    // These bytes are an unfinished protobuf number, so decoding fails. The result is then null
    // with a logged error, not an exception.
    NetworkPacket junk("game.LoginRequest", {0xff, 0xff, 0xff});
    EXPECT_EQ(junk.UnSerialize<game::LoginRequest>(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "does not decode as game.LoginRequest"));
}

TEST(NetworkPacket, TrailingBytesAndUnknownTypesDoNotChangeThePacket) {
    const auto frame = NetworkPacket("t", Filled(10)).Serialize();
    auto withTail = frame;
    // The header still gives the old length of 6 + 32 + 10 = 48, so the reader has to stop there
    // and ignore the five bytes after it.
    withTail.insert(withTail.end(), {1, 2, 3, 4, 5});
    auto a = NetworkPacket::UnSerialize(frame), b = NetworkPacket::UnSerialize(withTail);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->RawData(), b->RawData());

    std::vector<uint8_t> block(32, 0);
    block[0] = 'q';
    // Type 3 is not one the writer uses in these tests. The block must come back unchanged, in the
    // same way as a plain one.
    auto typeThree = NetworkPacket::UnSerialize(RawFrame(block, 3));
    ASSERT_TRUE(typeThree);
    EXPECT_EQ(typeThree->RawData(), block);
}

TEST(NetworkPacket, MalformedFramesAreRejectedWithAReason) {
    CapGuard cap;
    NetworkPacket::SetMaxBlockSize(1 << 20);

    const auto big = NetworkPacket("big", Filled(4000)).Serialize();  // zlib
    // Cutting bytes off would normally fail the length check first. The loop below therefore
    // writes the new length into the header, highest byte first with shifts of 24, 16, 8 and 0, so
    // that the zlib step has to find the damage.
    auto truncatedStream = std::vector<uint8_t>(big.begin(), big.end() - 10);
    const uint32_t cutLength = static_cast<uint32_t>(truncatedStream.size());
    for (int i = 0; i < 4; ++i) truncatedStream[i] = uint8_t(cutLength >> (24 - 8 * i));  // consistent header
    auto corrupt = big;
    // Index 20 lies beyond the six header bytes, so the compressed data is damaged while the
    // length and type stay valid.
    corrupt[20] ^= 0x5a;

    // A compressed block that inflates past the cap: a zlib bomb.
    const auto bombBlock = std::vector<uint8_t>((1 << 20) + 1, 0);
    // The block holds 1,048,577 zero bytes, one more than the cap set above, so these frames test
    // the exact edge. Compressed they are tiny, so the frame's own length gives no hint.
    const auto bomb = RawFrame(*VeltoEngine::ZlibUtility::compressBytes(bombBlock), 2);
    auto lzmaBomb = RawFrame(*VeltoEngine::LZMAUtility::CompressToStream(bombBlock), 1);

    struct Case { const char* name; std::vector<uint8_t> frame; const char* reason; };
    // Each case names a piece of the expected reason, so a frame refused by the wrong check still
    // fails the test. The last block has 31 bytes, one short of the name field.
    const std::vector<Case> cases = {
        {"empty", {}, "under 6"},
        {"header cut short", {0, 0, 0}, "under 6"},
        {"length under the header", Header(5, 0), "under 6"},
        {"frame truncated", std::vector<uint8_t>(big.begin(), big.end() - 1), "truncated"},
        {"zlib stream cut short", truncatedStream, "zlib"},
        {"zlib stream corrupt", corrupt, "zlib"},
        {"zlib past the cap", bomb, "cap"},
        {"LZMA past the cap", lzmaBomb, "over the cap"},
        {"LZMA header cut short", RawFrame({0x5d, 0, 0}, 1), "shorter than its header"},
        {"block shorter than the name field", RawFrame(Filled(31), 0), "name field"},
    };
    for (const Case& c : cases) {
        engine::ScopedLogCapture log;
        std::string error;
        EXPECT_EQ(NetworkPacket::UnSerialize(c.frame, &error), nullptr) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "NetworkPacket")) << c.name;
    }

    // The same bomb passes once the cap allows it.
    NetworkPacket::SetMaxBlockSize(2 << 20);
    // The blocks consist of zeros, so their name field is empty, and that alone is no reason to
    // refuse a frame.
    EXPECT_TRUE(NetworkPacket::UnSerialize(bomb));
    EXPECT_TRUE(NetworkPacket::UnSerialize(lzmaBomb));
}

// Frames over the wire: the sample server unframes requests with the same
// checks and answers framed replies, compressed above the limit.
class NetworkPacketServerTest : public ::testing::Test {
protected:
    // The reply frame's body, or the error text with status.
    httplib::Result Post(const std::vector<uint8_t>& frame) {
        // The frame is copied by iterators because it contains zero bytes, which a C string would
        // be cut at.
        return client.Post("/game/packet", std::string(frame.begin(), frame.end()), "application/octet-stream");
    }
    static std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

    tools::GameServer server;
    // The server is started in this initialiser because the client below needs its port, and
    // members are initialised in the order they are declared. The tests check the result first.
    bool started = server.Start();
    httplib::Client client{"127.0.0.1", server.port()};
};

TEST_F(NetworkPacketServerTest, RequestsAndRepliesTravelFramed) {
    ASSERT_TRUE(started);
    auto res = Post(NetworkPacket(Login("framed")).Serialize());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const auto frame = Bytes(res->body);
    EXPECT_EQ(frame[4], 2) << "a log-in reply (token and player) is over the limit";
    auto packet = NetworkPacket::UnSerialize(frame);
    ASSERT_TRUE(packet);
    packet->UnSerialize();
    EXPECT_EQ(packet->ProtoClassName, "game.LoginReply");
    auto login = packet->UnSerialize<game::LoginReply>();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->player().nickname(), "framed");

    // A refusal is short enough to stay plain.
    game::RoundRequest round;
    round.set_token("nobody");
    round.set_kind(game::GK_DICE);
    round.set_bet(1);
    res = Post(NetworkPacket(std::make_shared<game::RoundRequest>(round)).Serialize());
    ASSERT_TRUE(res);
    const auto small = Bytes(res->body);
    EXPECT_EQ(small[4], 0);
    // The message can be decoded straight from the block, without first calling the member that
    // reads the class name.
    auto refused = NetworkPacket::UnSerialize(small)->UnSerialize<game::RoundReply>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), game::RC_NOT_LOGGED_IN);
}

TEST_F(NetworkPacketServerTest, TruncatedOversizedAndUnknownFramesAreRefused) {
    ASSERT_TRUE(started);
    CapGuard cap;
    // The server runs in this process and so shares the cap, which is why the 2 MiB block below is
    // refused on its side.
    NetworkPacket::SetMaxBlockSize(1 << 20);
    const auto login = NetworkPacket(Login(std::string(500, 'a'))).Serialize();
    const auto bomb = RawFrame(*VeltoEngine::ZlibUtility::compressBytes(std::vector<uint8_t>(2 << 20, 0)), 2);
    struct Case { const char* name; std::vector<uint8_t> frame; const char* reason; };
    // The first two frames fail while being unpacked. The other two are well formed and get
    // further: one names a request that the server does not know, and the other has a known name
    // with a body that does not parse.
    for (const Case& c : {Case{"truncated", std::vector<uint8_t>(login.begin(), login.end() - 3), "truncated"},
                          Case{"inflates past the cap", bomb, "cap"},
                          Case{"no such request", NetworkPacket("game.Nothing", {}).Serialize(), "game.Nothing"},
                          Case{"body of another message", NetworkPacket("game.LoginRequest", {0xff}).Serialize(),
                               "not a game.LoginRequest"}}) {
        engine::ScopedLogCapture quiet;
        auto res = Post(c.frame);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 400) << c.name;
        // The server sends the reason back as the response text, so the client can tell which
        // check refused the frame.
        EXPECT_NE(res->body.find(c.reason), std::string::npos) << c.name << ": " << res->body;
    }
}
