#include "session_fixture.h"

#include <stdexcept>

#include "platform/core/type_builder.h"

namespace Hotfix {
NORQ_GENERIC_DEFINITION(AMHandlerDefinition, "Hotfix::AMHandler") { b.GenericParam("T").Abstract(); }
NORQ_TYPE(Hotfix::NoticeHandler) { b.Base<AMHandler<G2C_Notice>>().Ctor<>(); }

std::vector<std::string>& NoticeHandler::Texts() {
    static std::vector<std::string> texts;
    return texts;
}

void NoticeHandler::Run(std::shared_ptr<G2C_Notice> message) {
    if (message->text() == "raise") throw std::runtime_error("handler broke on purpose");
    Texts().push_back(message->text());
}
}  // namespace Hotfix

namespace Norq::Tests {

void RegisterMessages(Main::Network::NetSession& session) {
    namespace Op = Hotfix::Opcodes;
    session.SetHandle(System::TypeOf<Hotfix::C2G_Login>(), Op::C2G_Login);
    session.SetHandle(System::TypeOf<Hotfix::G2C_Login>(), Op::G2C_Login);
    session.SetHandle(System::TypeOf<Hotfix::G2C_Notice>(), Op::G2C_Notice);
    session.SetHandle(System::TypeOf<Hotfix::NoticeHandler>(), 0);
}

}  // namespace Norq::Tests
