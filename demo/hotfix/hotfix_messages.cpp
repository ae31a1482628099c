#include "hotfix_messages.h"

using namespace Main::Network::Base;
namespace Op = Hotfix::Opcodes;

NORQ_MESSAGE_TYPE(Hotfix::C2G_Login) { b.Interfaces<IRequest>().Mark<MessageAttribute>(Op::C2G_Login); }
NORQ_MESSAGE_TYPE(Hotfix::G2C_Login) { b.Interfaces<IResponse>().Mark<MessageAttribute>(Op::G2C_Login); }
NORQ_MESSAGE_TYPE(Hotfix::G2C_Notice) { b.Interfaces<IMessage>().Mark<MessageAttribute>(Op::G2C_Notice); }
