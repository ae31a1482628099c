// The demo game server: its messages have the client's wire shape, and it ends a
// link whose frames it cannot read, as the client does.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include "demo/server/demo_game_server.h"
#include "network/frame/message_frame.h"
#include "network/kcp/kcp_client.h"
#include "platform/log/engine_log.h"
#include "test_messages.h"

namespace {

using google::protobuf::Descriptor;
using Main::Network::MessageFrame;

struct Pair {
    const Descriptor* server;
    const Descriptor* client;
    const System::Type* clientType;
    uint16_t opcode;
};

TEST(DemoServerMessages, MatchTheClientsFieldByFieldUnderTheSameOpcodes) {
    namespace D = Norq::Demo;
    const std::vector<Pair> pairs = {
        {D::C2G_Login::descriptor(), Hotfix::C2G_Login::descriptor(), System::TypeOf<Hotfix::C2G_Login>(),
         D::DemoOpcode::C2G_Login},
        {D::G2C_Login::descriptor(), Hotfix::G2C_Login::descriptor(), System::TypeOf<Hotfix::G2C_Login>(),
         D::DemoOpcode::G2C_Login},
        {D::G2C_Notice::descriptor(), Hotfix::G2C_Notice::descriptor(), System::TypeOf<Hotfix::G2C_Notice>(),
         D::DemoOpcode::G2C_Notice},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.server->full_name());
        EXPECT_EQ(p.server->name(), p.client->name());
        ASSERT_EQ(p.server->field_count(), p.client->field_count());
        for (int i = 0; i < p.server->field_count(); ++i) {
            const auto* s = p.server->field(i);
            const auto* c = p.client->FindFieldByNumber(s->number());
            ASSERT_NE(c, nullptr) << s->name();
            EXPECT_EQ(s->name(), c->name());
            EXPECT_EQ(s->type(), c->type()) << s->name();
            EXPECT_EQ(s->is_repeated(), c->is_repeated()) << s->name();
        }
        auto mark = p.clientType->GetCustomAttribute<Main::Network::Base::MessageAttribute>();
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->Opcode(), p.opcode);
    }
}

// A client whose send stream has drifted (here: one that never reset it) sends an
// opcode the server does not know: the server ends the link.
TEST(DemoServer, EndsALinkWhoseFrameItCannotRead) {
    Norq::Platform::ScopedLogCapture log;
    uint64_t now = 5000;
    Norq::Demo::DemoGameServer server([&] { return now; });
    server.Start(0);
    bool up = false, ended = false;
    Norq::Network::Kcp::KcpClient client([&] { up = true; }, nullptr, [&] { ended = true; }, nullptr,
                                         [&] { return now; });
    client.Connect("127.0.0.1", server.Port());
    auto step = [&] {
        now += 10;
        server.Tick();
        client.Tick();
        server.Tick();
    };
    for (int i = 0; i < 100 && !up; ++i) step();
    ASSERT_TRUE(up);
    Norq::XRandom drifted(12345);
    client.Send(MessageFrame::Write(drifted, Hotfix::Opcodes::C2G_Login, Hotfix::C2G_Login()));
    for (int i = 0; i < 100 && !ended; ++i) step();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(server.Arrivals().empty());
    EXPECT_EQ(server.Ended().size(), 1u);
    EXPECT_TRUE(server.Connections().empty());
    EXPECT_TRUE(log.Sink().Contains("sent unregistered opcode"));
}

}  // namespace
