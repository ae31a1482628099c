/*
 * Turns a protobuf message into a transport frame and a received frame body back into a message
 * object. Writing validates and sizes the message first, then encodes the body behind a two-byte
 * gap and fills the gap with the masked opcode. Reading looks the opcode up in the registry and
 * lets the entry found there create and parse the object. The send stream moves by one output per
 * frame written, so frames have to reach the peer in the order they were written.
 */
#include "network/frame/message_frame.h"

#include <climits>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace Main::Network {

void MessageFrame::Write(Norq::XRandom& sendStream, uint16_t opcode, const google::protobuf::Message& message,
                         std::vector<uint8_t>& frame, size_t maxFrameSize) {
    // Everything that can refuse the frame runs before the mask is drawn.
    if (!message.IsInitialized()) {
        throw System::InvalidOperationException("Unable to encode " + message.GetTypeName() +
                                                ": missing required fields: " + message.InitializationErrorString());
    }
    const size_t bodySize = message.ByteSizeLong();  // also caches the sizes for the write below
    const size_t limit = std::min(maxFrameSize, MaxFrameSize);
    // The body is tested alone first, so the sum cannot wrap around for a huge size. With a limit
    // of 1000, a body of 998 bytes passes and one of 999 is refused.
    if (bodySize > limit || HeaderSize + bodySize > limit) {
        throw System::ArgumentException(System::Format("Frame of {0} bytes exceeds the largest message of {1} bytes",
                                                       static_cast<uint64_t>(HeaderSize + bodySize),
                                                       static_cast<uint64_t>(limit)),
                                        "message");
    }
    frame.resize(HeaderSize + bodySize);
    message.SerializeWithCachedSizesToArray(frame.data() + HeaderSize);

    // The cast keeps the low 16 bits of the output: opcode 0x0102 with low bits 0x00FF becomes
    // 0x01FD, stored as FD 01.
    const auto masked = static_cast<uint16_t>(opcode ^ sendStream.RandomInt());
    frame[0] = static_cast<uint8_t>(masked);
    frame[1] = static_cast<uint8_t>(masked >> 8);
}

std::vector<uint8_t> MessageFrame::Write(Norq::XRandom& sendStream, uint16_t opcode,
                                         const google::protobuf::Message& message, size_t maxFrameSize) {
    std::vector<uint8_t> frame;
    Write(sendStream, opcode, message, frame, maxFrameSize);
    return frame;
}

std::shared_ptr<google::protobuf::Message> MessageFrame::Decode(const MessageInfo& info,
                                                               std::span<const uint8_t> body) {
    std::shared_ptr<google::protobuf::Message> message = info.NewMessage();
    if (!message) {
        throw System::InvalidOperationException(System::Format(
            "Opcode {0}: {1} is not a protobuf message class", info.Opcode(),
            info.MessageType() ? info.MessageType()->FullName() : std::string("(no type)")));
    }
    // ParseFromArray takes an int length, so a larger body has to be refused before the cast.
    // Parsing also fails when a required field is absent.
    if (body.size() > static_cast<size_t>(INT_MAX) ||
        !message->ParseFromArray(body.data(), static_cast<int>(body.size()))) {
        throw System::Exception(System::Format("Unable to decode {0} (opcode {1}) from a body of {2} bytes",
                                               message->GetTypeName(), info.Opcode(),
                                               static_cast<uint64_t>(body.size())));
    }
    return message;
}

MessageFrame::Received MessageFrame::Read(uint16_t opcode, std::span<const uint8_t> body) {
    const MessageInfo* info = OpcodeTypeMap::Get(opcode);
    if (!info) throw System::Exception(System::Format("没有找到 Opcode ：{0} 对应的消息实体", opcode));
    return Received{Decode(*info, body), info};
}

}  // namespace Main::Network
