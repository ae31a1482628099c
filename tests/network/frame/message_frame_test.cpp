/*
 * Checks the byte layout of network frames and the rule that keeps sender and receiver in step. A
 * frame is a two-byte opcode, masked with a number from an XRandom stream, followed by the plain
 * protobuf body. Both ends start from the same seed and must draw once per frame in the same
 * order; one draw too many or too few garbles the opcodes that follow. Reading unmasks the opcode
 * through a caller's function, finds the class in OpcodeTypeMap and decodes the body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/base/net_message_handle.h"
#include "network/frame/message_frame.h"
#include "platform/core/exceptions.h"
#include "test_messages.h"

namespace {

using namespace Main::Network;
using Norq::XRandom;
using System::TypeOf;
namespace Op = Hotfix::Opcodes;

// Registers the classes that reading must find, each under the opcode in its attribute. The
// registry is static and refuses duplicates, so without the reset the second test's SetUp would
// throw.
class MessageFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpcodeTypeMap::ResetForTests();
        for (const System::Type* t : {TypeOf<Hotfix::C2G_Login>(), TypeOf<Hotfix::G2C_Login>(),
                                      TypeOf<Hotfix::G2C_Notice>(), TypeOf<Hotfix::Empty>()}) {
            tables.SetHandle(t, t->GetCustomAttribute<Base::MessageAttribute>()->Opcode());
        }
    }
    void TearDown() override { OpcodeTypeMap::ResetForTests(); }
    MessageHandleTables tables;
};

TEST_F(MessageFrameTest, FrameIsTheMaskedOpcodeLittleEndianThenTheBody) {
    Hotfix::C2G_Login login;
    login.set_rpcid(5);
    login.set_account("ab");
    XRandom send(42);
    // The body follows the protobuf wire format: 0x08 is field 1 as a varint with value 5, and
    // 0x12 is field 2 with a length, here 2, and then "ab". Masking leaves these bytes alone.
    const std::vector<uint8_t> frame = MessageFrame::Write(send, 0x03E9, login);  // 1001
    // First mask of seed 42: 0x602bf3fd -> low 16 bits 0xf3fd; 0x03e9 ^ 0xf3fd = 0xf014.
    const std::vector<uint8_t> expected = {0x14, 0xF0, 0x08, 0x05, 0x12, 0x02, 'a', 'b'};
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(MessageFrame::MaskedOpcode(frame), 0xF014);

    // The second frame takes the second output (0xc2f57bd6): only its low half masks.
    const std::vector<uint8_t> second = MessageFrame::Write(send, 0x03E9, Hotfix::Empty());
    EXPECT_EQ(second, (std::vector<uint8_t>{0x3F, 0x78}));  // 0x03e9 ^ 0x7bd6 = 0x783f
}

TEST_F(MessageFrameTest, EmptyMessageMakesATwoByteFrame) {
    XRandom send(0);
    EXPECT_EQ(MessageFrame::Write(send, Op::Empty, Hotfix::Empty()).size(), 2u);
    EXPECT_EQ(MessageFrame::Write(send, Op::G2C_Notice, Hotfix::G2C_Notice()).size(), 2u);  // nothing set

    XRandom receive(0);
    std::vector<uint8_t> frame = MessageFrame::Write(receive, Op::Empty, Hotfix::Empty());
    // The same generator wrote the frame, so it has moved on by one draw. Restarting it from seed
    // 0 makes the reader draw the mask that the writer used.
    receive = XRandom(0);
    auto got = MessageFrame::Read(frame, [&](uint16_t m) { return MessageFrame::Unmask(receive, m); });
    EXPECT_EQ(got.info->Opcode(), Op::Empty);
    EXPECT_EQ(got.message->GetDescriptor(), Hotfix::Empty::descriptor());
}

TEST_F(MessageFrameTest, WriterAndReaderStayInStepOverManyFrames) {
    XRandom send(MessageFrame::DefaultMaskSeed), receive(MessageFrame::DefaultMaskSeed);
    std::vector<std::vector<uint8_t>> wire;
    for (int i = 0; i < 500; ++i) {
        if (i % 3 == 0) {
            Hotfix::C2G_Login m;
            m.set_rpcid(i);
            m.set_account("玩家" + std::to_string(i));
            wire.push_back(MessageFrame::Write(send, Op::C2G_Login, m));
        } else if (i % 3 == 1) {
            Hotfix::G2C_Notice m;
            m.set_text(std::string(static_cast<size_t>(i), 'x'));
            // Sizes vary with i: the last frame, 499, has 499 characters and, as 499 % 7 is 2, the
            // values 0 and -1.
            for (int v = 0; v < i % 7; ++v) m.add_values(-v);
            wire.push_back(MessageFrame::Write(send, Op::G2C_Notice, m));
        } else {
            wire.push_back(MessageFrame::Write(send, Op::Empty, Hotfix::Empty()));
        }
    }
    for (int i = 0; i < 500; ++i) {
        auto got = MessageFrame::Read(wire[i], [&](uint16_t m) { return MessageFrame::Unmask(receive, m); });
        if (i % 3 == 0) {
            // An assert and not an expect, because the static_cast below is valid only if the
            // class is right.
            ASSERT_EQ(got.info->MessageType(), TypeOf<Hotfix::C2G_Login>()) << i;
            auto& m = static_cast<Hotfix::C2G_Login&>(*got.message);
            EXPECT_EQ(m.rpcid(), i);
            EXPECT_EQ(m.account(), "玩家" + std::to_string(i));
        } else if (i % 3 == 1) {
            ASSERT_EQ(got.info->MessageType(), TypeOf<Hotfix::G2C_Notice>()) << i;
            auto& m = static_cast<Hotfix::G2C_Notice&>(*got.message);
            EXPECT_EQ(m.text().size(), static_cast<size_t>(i));
            EXPECT_EQ(m.values_size(), i % 7);
        } else {
            ASSERT_EQ(got.info->MessageType(), TypeOf<Hotfix::Empty>()) << i;
        }
    }
    // Equal states show that both sides drew equally often, which matching opcodes alone would not
    // prove for the last frame.
    EXPECT_EQ(send.state, receive.state);
}

TEST_F(MessageFrameTest, RefusedFrameDrawsNoMaskSoTheStreamsStayInStep) {
    XRandom send(42), receive(42);
    Hotfix::G2C_Notice big;
    big.set_text(std::string(100, 'x'));  // 102-byte body
    std::vector<uint8_t> frame = {9, 9, 9};
    // 100 characters plus a tag byte and a length byte make a 102-byte body, and the opcode brings
    // the frame to 104. The limit covers the whole frame, so 103 refuses it.
    EXPECT_THROW(MessageFrame::Write(send, Op::G2C_Notice, big, frame, 103), System::ArgumentException);
    EXPECT_EQ(send.state, XRandom(42).state);
    EXPECT_NO_THROW(MessageFrame::Write(send, Op::G2C_Notice, big, frame, 104));  // exactly at the limit
    // 104 and not 107: the three bytes already in the buffer are replaced, not appended to.
    EXPECT_EQ(frame.size(), 104u);

    Hotfix::C2G_Strict strict;  // required field unset: the encoder refuses it
    const uint64_t before = send.state;
    // The refused write must also leave the buffer alone, since the notice written before it is
    // read from the same vector below.
    EXPECT_THROW(MessageFrame::Write(send, Op::C2G_Strict, strict, frame), System::InvalidOperationException);
    EXPECT_EQ(send.state, before);

    // The peer reads the frame that did go out, then the next one, with the right opcodes.
    auto unmask = [&](uint16_t m) { return MessageFrame::Unmask(receive, m); };
    EXPECT_EQ(MessageFrame::Read(frame, unmask).info->Opcode(), Op::G2C_Notice);
    EXPECT_EQ(MessageFrame::Read(MessageFrame::Write(send, Op::Empty, Hotfix::Empty()), unmask).info->Opcode(),
              Op::Empty);
}

TEST_F(MessageFrameTest, ReadingFailsCleanly) {
    auto plain = [](uint16_t m) { return m; };
    // Turns a call into its error text, or "no error" if it returns, so a read that wrongly
    // succeeds fails the comparison.
    auto messageOf = [](std::function<void()> fn) {
        try {
            fn();
        } catch (const System::Exception& e) {
            return e.Message();
        }
        return std::string("no error");
    };
    // Shorter than the header.
    const uint8_t one[] = {0x01};
    EXPECT_THROW(MessageFrame::Read(one, plain), System::ArgumentOutOfRangeException);
    // An opcode without a class.
    const uint8_t unknown[] = {0x39, 0x30};  // 12345
    EXPECT_EQ(messageOf([&] { MessageFrame::Read(unknown, plain); }), "没有找到 Opcode ：12345 对应的消息实体");

    Hotfix::G2C_Login login;
    login.set_rpcid(1);
    login.set_message("很长的一段错误信息");
    XRandom none(0);
    std::vector<uint8_t> good = MessageFrame::Write(none, 0, login);
    // Write has masked the opcode, so both bytes are overwritten with the plain value, low byte
    // first, to suit the reader that doesn't unmask.
    good[0] = Op::G2C_Login & 0xFF;
    good[1] = Op::G2C_Login >> 8;
    // Proves that the undamaged frame reads, so the failures below come from the damage.
    ASSERT_NO_THROW(MessageFrame::Read(good, plain));

    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
    };
    const uint8_t op0 = Op::G2C_Login & 0xFF, op1 = Op::G2C_Login >> 8;
    // Each case keeps a known opcode and breaks the body. 0x1A 0x10 promises 16 bytes where 3
    // follow; the endless varint runs to 11 bytes where protobuf allows 10; 0x80 says another byte
    // follows, but none does.
    const Case bad[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 4)},
        {"length past the end", {op0, op1, 0x1A, 0x10, 'a', 'b', 'c'}},
        {"varint without end", {op0, op1, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"field number 0", {op0, op1, 0x00, 0x01}},
        {"cut inside the varint", {op0, op1, 0x08, 0x80}},
    };
    for (const Case& c : bad) {
        // rfind with position 0 matches at the start only, so this tests the prefix and leaves the
        // rest of the message free.
        EXPECT_EQ(messageOf([&] { MessageFrame::Read(c.frame, plain); }).rfind("Unable to decode Hotfix.G2C_Login", 0),
                  0u)
            << c.what;
    }
}

TEST_F(MessageFrameTest, DecodeIntoAClassWithoutPrototypeIsRefused) {
    // A MessageInfo can be built for a class that isn't a protobuf message; it just has no
    // prototype. Decode needs one to create the message, so the refusal comes there, even for an
    // empty body.
    MessageInfo info(1, TypeOf<Main::Network::ANetMessageHandle>());
    EXPECT_THROW(MessageFrame::Decode(info, {}), System::InvalidOperationException);
}

}  // namespace
