// Modules whose scan fails part-way (FAULT selects how). Each has a message type and a
// preheated type before the faulty one and a preheated type after it.
#include "network/base/message.h"
#include "platform/core/type_builder.h"
#include "startup/hotfix/attribute_filter.h"
#include "toolbox/event/event_manager.h"
#include "journal.h"

// The names give the numbers a meaning in the #if chains below. With FAULT undefined the
// preprocessor reads it as 0, no branch matches, and the module has no Faulty type at all.
#define FAULT_INTERMEDIATE_BASE 1
#define FAULT_REPEATED_OPCODE 2
#define FAULT_NOT_AN_EVENT_MANAGER 3
#define FAULT_NO_CONSTRUCTOR 4
#define FAULT_THROWING_INITIALISER 5

namespace Hotfix {

using Main::Network::Base::IMessage;
using Main::Network::Base::MessageAttribute;
using Norq::Game::EventHandleAttribute;

class Before : public virtual System::Object {
    NORQ_OBJECT(Before)
};
class PreheatBefore : public virtual System::Object {
    NORQ_OBJECT(PreheatBefore)
};
class FaultEvent : public Norq::Game::IEvent {
    NORQ_OBJECT(FaultEvent)
};

#if FAULT == FAULT_INTERMEDIATE_BASE
// Stands between Faulty and the generic base, so that Faulty's direct base is a plain class and
// AEventManager<FaultEvent> is only its grandparent.
class MidManager : public Norq::Game::AEventManager<FaultEvent> {
    NORQ_OBJECT(MidManager)
public:
    void Invoke(FaultEvent) override {}
};
class Faulty : public MidManager {
    NORQ_OBJECT(Faulty)
public:
    Faulty() = default;
};
#elif FAULT == FAULT_REPEATED_OPCODE
class Faulty : public virtual System::Object {  // Before's opcode again
    NORQ_OBJECT(Faulty)
};
#elif FAULT == FAULT_NOT_AN_EVENT_MANAGER || FAULT == FAULT_NO_CONSTRUCTOR
}  // namespace Hotfix
namespace Hotfix::Other {
template <class T>
class AEventManager : public virtual System::Object {  // the right name, not a manager
    NORQ_GENERIC_OBJECT(AEventManager)
};
// Declared ahead because the macro below names it from global scope; the definition comes with the
// type records.
const System::Type* AEventManagerDefinition();
}  // namespace Hotfix::Other
NORQ_GENERIC_TYPE(Hotfix::Other::AEventManager, Hotfix::Other::AEventManagerDefinition)
namespace Hotfix {
class Faulty : public Other::AEventManager<FaultEvent> {
    NORQ_OBJECT(Faulty)
public:
    // Present in both variants that share this class. They differ only in whether the type record
    // lists a constructor, not in the C++ code.
    Faulty() = default;
};
#elif FAULT == FAULT_THROWING_INITIALISER
class Faulty : public virtual System::Object {
    NORQ_OBJECT(Faulty)
};
#endif

// Its journal line tells a test that the scan went on past Faulty, so keep it after Faulty when
// adding types.
class PreheatAfter : public virtual System::Object {
    NORQ_OBJECT(PreheatAfter)
};
class HotfixMain : public virtual System::Object {
    NORQ_OBJECT(HotfixMain)
};

}  // namespace Hotfix

using namespace Hotfix;

// First holder of opcode 5201; in the repeated-opcode variant Faulty claims the same number.
NORQ_TYPE(Hotfix::Before) { b.Interfaces<IMessage>().Mark<MessageAttribute>(5201); }
NORQ_TYPE(Hotfix::PreheatBefore) {
    b.Mark<Main::PreheatStaticAttribute>().StaticInit([] { Journal("preheat PreheatBefore"); });
}
NORQ_TYPE(Hotfix::FaultEvent) { b.Interfaces<Norq::Game::IEvent>(); }
#if FAULT == FAULT_INTERMEDIATE_BASE
// Carries no mark itself, so only Faulty is put forward as an event handler.
NORQ_TYPE(Hotfix::MidManager) { b.Base<Norq::Game::AEventManager<FaultEvent>>(); }
NORQ_TYPE(Hotfix::Faulty) { b.Base<MidManager>().Ctor<>().Mark<EventHandleAttribute>(); }
#elif FAULT == FAULT_REPEATED_OPCODE
NORQ_TYPE(Hotfix::Faulty) { b.Interfaces<IMessage>().Mark<MessageAttribute>(5201); }
#elif FAULT == FAULT_NOT_AN_EVENT_MANAGER || FAULT == FAULT_NO_CONSTRUCTOR
namespace Hotfix::Other {
NORQ_GENERIC_DEFINITION(AEventManagerDefinition, "Hotfix::Other::AEventManager") { b.GenericParam("T"); }
}
#if FAULT == FAULT_NOT_AN_EVENT_MANAGER
NORQ_TYPE(Hotfix::Faulty) { b.Base<Other::AEventManager<FaultEvent>>().Ctor<>().Mark<EventHandleAttribute>(); }
#else
// The same record as above without Ctor, so the missing constructor is the one difference between
// the two variants.
NORQ_TYPE(Hotfix::Faulty) { b.Base<Other::AEventManager<FaultEvent>>().Mark<EventHandleAttribute>(); }
#endif
#elif FAULT == FAULT_THROWING_INITIALISER
NORQ_TYPE(Hotfix::Faulty) {
    // The exception leaves the static initialiser itself, so the failure arises while the type is
    // being preheated and not while its record is built.
    b.Mark<Main::PreheatStaticAttribute>().StaticInit([] { throw System::InvalidOperationException("warm-up failed"); });
}
#endif
NORQ_TYPE(Hotfix::PreheatAfter) {
    b.Mark<Main::PreheatStaticAttribute>().StaticInit([] { Journal("preheat PreheatAfter"); });
}
// An empty record: the type can be found by name, but it has no StartUp, Main or Update that could
// add journal lines.
NORQ_TYPE(Hotfix::HotfixMain) {}
