#include "test_messages.h"

using namespace Main::Network::Base;
namespace Op = Hotfix::Opcodes;

NORQ_MESSAGE_TYPE(Hotfix::C2G_Login) { b.Interfaces<IRequest>().Mark<MessageAttribute>(Op::C2G_Login); }
NORQ_MESSAGE_TYPE(Hotfix::G2C_Login) { b.Interfaces<IResponse>().Mark<MessageAttribute>(Op::G2C_Login); }
NORQ_MESSAGE_TYPE(Hotfix::G2C_Notice) { b.Interfaces<IMessage>().Mark<MessageAttribute>(Op::G2C_Notice); }
NORQ_MESSAGE_TYPE(Hotfix::C2M_Move) {
    b.Interfaces<IActorLocationRequest>().Mark<MessageAttribute>(Op::C2M_Move);
}
NORQ_MESSAGE_TYPE(Hotfix::M2C_Moved) {
    b.Interfaces<IActorLocationResponse>().Mark<MessageAttribute>(Op::M2C_Moved);
}
NORQ_MESSAGE_TYPE(Hotfix::F2C_Gift) { b.Interfaces<IFriendActorMessage>().Mark<MessageAttribute>(Op::F2C_Gift); }
NORQ_MESSAGE_TYPE(Hotfix::S2C_Weather) {
    b.Interfaces<ISceneActorMessage>().Mark<MessageAttribute>(Op::S2C_Weather);
}
NORQ_MESSAGE_TYPE(Hotfix::A2C_Ping) { b.Interfaces<IActorMessage>().Mark<MessageAttribute>(Op::A2C_Ping); }
NORQ_MESSAGE_TYPE(Hotfix::Plain) { b.Mark<MessageAttribute>(Op::Plain); }
NORQ_MESSAGE_TYPE(Hotfix::Empty) { b.Interfaces<IMessage>().Mark<MessageAttribute>(Op::Empty); }
NORQ_MESSAGE_TYPE(Hotfix::C2G_BadRpcId) { b.Interfaces<IRequest>().Mark<MessageAttribute>(Op::C2G_BadRpcId); }
NORQ_MESSAGE_TYPE(Hotfix::C2G_Strict) { b.Interfaces<IRequest>().Mark<MessageAttribute>(Op::C2G_Strict); }
NORQ_MESSAGE_TYPE(Hotfix::C2G_LowerRpcId) {
    b.Interfaces<IRequest>().Mark<MessageAttribute>(Op::C2G_LowerRpcId);
}
