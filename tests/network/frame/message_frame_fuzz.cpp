// libFuzzer target: a received frame from arbitrary bytes (the first two the opcode,
// unmasked), with the test message classes registered. Reading either raises a
// System::Exception or gives a message of the opcode's class that encodes and decodes
// to itself; anything else aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "network/base/net_message_handle.h"
#include "network/frame/message_frame.h"
#include "platform/core/exceptions.h"
#include "test_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Main::Network;
    static const bool registered = [] {
        static MessageHandleTables tables;
        for (const System::Type* t :
             {System::TypeOf<Hotfix::C2G_Login>(), System::TypeOf<Hotfix::G2C_Login>(),
              System::TypeOf<Hotfix::G2C_Notice>(), System::TypeOf<Hotfix::C2M_Move>(),
              System::TypeOf<Hotfix::M2C_Moved>(), System::TypeOf<Hotfix::F2C_Gift>(),
              System::TypeOf<Hotfix::S2C_Weather>(), System::TypeOf<Hotfix::A2C_Ping>(),
              System::TypeOf<Hotfix::Plain>(), System::TypeOf<Hotfix::Empty>(),
              System::TypeOf<Hotfix::C2G_BadRpcId>(), System::TypeOf<Hotfix::C2G_Strict>()}) {
            tables.SetHandle(t, t->GetCustomAttribute<Base::MessageAttribute>()->Opcode());
        }
        return true;
    }();
    (void)registered;
    const std::span<const uint8_t> frame(data, size);
    MessageFrame::Received received;
    try {
        received = MessageFrame::Read(frame, [](uint16_t masked) { return masked; });
    } catch (const System::Exception&) {
        return 0;
    }
    if (!received.message || !received.info || received.info->Opcode() != MessageFrame::MaskedOpcode(frame) ||
        received.message->GetDescriptor() != received.info->Prototype()->GetDescriptor())
        std::abort();
    const std::string body = received.message->SerializeAsString();
    const auto again = MessageFrame::Decode(
        *received.info, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    if (again->SerializeAsString() != body) std::abort();
    return 0;
}
