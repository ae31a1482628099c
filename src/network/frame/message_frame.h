#pragma once
// The one frame every transport carries: the opcode XOR the low 16 bits of the next
// output of the sender's XRandom stream, 2 bytes little-endian, then the message's
// standard protobuf encoding (no length, no tag). A frame is the whole transport
// message that carries it.

#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "network/base/opcode_type_map.h"
#include "network/frame/bytes_helper.h"
#include "network/frame/xrandom.h"

namespace Main::Network {

class MessageFrame {
public:
    static constexpr size_t HeaderSize = 2;
    // Protobuf encodes at most 2^31 - 1 bytes; transports pass their own, smaller limit.
    static constexpr size_t MaxFrameSize = 0x7FFFFFFF;
    // The seed both ends reset their streams with (the game server uses the same value).
    static constexpr int32_t DefaultMaskSeed = 1315926641;

    // Writes one frame into `frame` (replacing its content). A message the encoder
    // refuses (required fields unset) or a frame longer than maxFrameSize raises an
    // error BEFORE a mask is drawn: a refused frame must not move the send stream, or
    // every later opcode the peer unmasks would be wrong.
    static void Write(Norq::XRandom& sendStream, uint16_t opcode, const google::protobuf::Message& message,
                      std::vector<uint8_t>& frame, size_t maxFrameSize = MaxFrameSize);
    static std::vector<uint8_t> Write(Norq::XRandom& sendStream, uint16_t opcode,
                                      const google::protobuf::Message& message, size_t maxFrameSize = MaxFrameSize);

    // The masked opcode at offset 0 (out-of-range error for a frame under 2 bytes).
    static uint16_t MaskedOpcode(std::span<const uint8_t> frame) { return Helper::BytesHelper::GetUShort(frame, 0); }

    // A new object of the info's class decoded from `body`; a body that is not a
    // complete encoding of that class (truncated, overrunning, malformed) raises.
    static std::shared_ptr<google::protobuf::Message> Decode(const MessageInfo& info, std::span<const uint8_t> body);

    struct Received {
        std::shared_ptr<google::protobuf::Message> message;
        const MessageInfo* info;  // the registry's entry, valid for the whole process
    };
    // A transport's receive path: masked opcode, opcode = getOpcode(masked) (the
    // session's unmasking), the registered class, the decoded body. An unregistered
    // opcode raises "没有找到 Opcode ：{0} 对应的消息实体".
    template <class GetOpcode>
    static Received Read(std::span<const uint8_t> frame, GetOpcode&& getOpcode) {
        const uint16_t opcode = static_cast<uint16_t>(std::forward<GetOpcode>(getOpcode)(MaskedOpcode(frame)));
        return Read(opcode, frame.subspan(HeaderSize));
    }
    static Received Read(uint16_t opcode, std::span<const uint8_t> body);

    // Unmasking with a receive stream: masked XOR the low 16 bits of its next output.
    static uint16_t Unmask(Norq::XRandom& receiveStream, uint16_t masked) {
        return static_cast<uint16_t>(masked ^ receiveStream.RandomInt());
    }
};

}  // namespace Main::Network
