// A module with every kind of mark the scan reads, and entry points that report what
// is registered while they run.
#include "network/base/message.h"
#include "network/base/net_message_handle.h"
#include "platform/core/type_builder.h"
#include "startup/hotfix/attribute_filter.h"
#include "toolbox/event/event_manager.h"
#include "journal.h"

namespace Hotfix {

using Main::Network::Base::IMessage;
using Main::Network::Base::MessageAttribute;
using Main::Network::Base::MessageHandleAttribute;
using Norq::Game::EventHandleAttribute;

// Three different numbers, so a test can tell which type took which. The journal lines that report
// registrations ask about PingOpcode only.
constexpr uint16_t PingOpcode = 5101, EchoOpcode = 5102, PongOpcode = 5103;

// Message classes (plain classes: the scan reads only their records).
class Ping : public virtual System::Object {
    NORQ_OBJECT(Ping)
};
class DerivedPing : public Ping {  // inherits the mark only
    NORQ_OBJECT(DerivedPing)
};
class Pong : public virtual System::Object {
    NORQ_OBJECT(Pong)
};

// The module's generic handler base.
template <class T>
class AMHandler : public Main::Network::ANetMessageHandle {
    NORQ_GENERIC_OBJECT(AMHandler)
public:
    void InitMessage(const std::shared_ptr<google::protobuf::Message>&) override { Journal("handled"); }
    // Describes the closed forms such as AMHandler<Ping>; the open generic has its own definition
    // below. The template keyword is needed because the type of b depends on T.
    static void NorqBuild(System::TypeBuilder<AMHandler>& b) { b.template Base<Main::Network::ANetMessageHandle>(); }
};
const System::Type* AMHandlerDefinition();
}  // namespace Hotfix
NORQ_GENERIC_TYPE(Hotfix::AMHandler, Hotfix::AMHandlerDefinition)

namespace Hotfix {
class PingHandler : public AMHandler<Ping> {
    NORQ_OBJECT(PingHandler)
public:
    PingHandler() = default;
};
// Both marks: offered as a message under its own opcode, then as a handler of Pong.
class EchoHandler : public AMHandler<Pong> {
    NORQ_OBJECT(EchoHandler)
public:
    EchoHandler() = default;
};

class PreheatFirst : public virtual System::Object {
    NORQ_OBJECT(PreheatFirst)
};
// Has a static initialiser but no preheat mark, so its journal line would show that the scan ran
// an unmarked type.
class NotPreheated : public virtual System::Object {
    NORQ_OBJECT(NotPreheated)
};
// A plain struct outside the System::Object hierarchy, so it has no NORQ_OBJECT line and is
// declared and described through separate macros.
struct PreheatValue {
    int32_t value = 0;
};

class GardenEvent : public Norq::Game::IEvent {
    NORQ_OBJECT(GardenEvent)
public:
    GardenEvent() = default;
};
class WeatherEvent : public Norq::Game::IEvent {
    NORQ_OBJECT(WeatherEvent)
public:
    WeatherEvent() = default;
};

class GardenManager : public Norq::Game::AEventManager<GardenEvent> {
    NORQ_OBJECT(GardenManager)
public:
    // The constructors write to the journal so that a test can see which managers were made, and
    // in what order, apart from which of them receive events.
    GardenManager() { Journal("made GardenManager"); }
    void Invoke(GardenEvent) override { Journal("GardenManager got the event"); }
};
// A second manager of one event type: made, then ignored by the bus.
class LateGardenManager : public Norq::Game::AEventManager<GardenEvent> {
    NORQ_OBJECT(LateGardenManager)
public:
    LateGardenManager() { Journal("made LateGardenManager"); }
    // This line in the journal would mean that the second manager had replaced or joined the
    // first.
    void Invoke(GardenEvent) override { Journal("LateGardenManager got the event"); }
};
}  // namespace Hotfix
NORQ_DECLARE_TYPE(Hotfix::PreheatValue)

// A base of the same simple name in another namespace passes the name test.
namespace Hotfix::Other {
template <class T>
class AEventManager : public Norq::Game::IEventManager {
    NORQ_GENERIC_OBJECT(AEventManager)
public:
    // Derived from the template argument, so WeatherManager reports WeatherEvent without any code
    // of its own.
    const System::Type* GetEventType() const override { return System::TypeOf<T>(); }
    static void NorqBuild(System::TypeBuilder<AEventManager>& b) { b.template Interfaces<Norq::Game::IEventManager>(); }
};
const System::Type* AEventManagerDefinition();
}  // namespace Hotfix::Other
NORQ_GENERIC_TYPE(Hotfix::Other::AEventManager, Hotfix::Other::AEventManagerDefinition)

namespace Hotfix {
class WeatherManager : public Other::AEventManager<WeatherEvent> {
    NORQ_OBJECT(WeatherManager)
public:
    WeatherManager() { Journal("made WeatherManager"); }
};

class PreheatSecond : public virtual System::Object {
    NORQ_OBJECT(PreheatSecond)
};

class HotfixMain : public virtual System::Object {
    NORQ_OBJECT(HotfixMain)
};

}  // namespace Hotfix

using namespace Hotfix;

NORQ_TYPE(Hotfix::Ping) { b.Interfaces<IMessage>().Mark<MessageAttribute>(PingOpcode); }
// No mark and no interface of its own. A lookup that followed inheritance would find opcode 5101
// here a second time.
NORQ_TYPE(Hotfix::DerivedPing) { b.Base<Ping>(); }
NORQ_TYPE(Hotfix::Pong) { b.Interfaces<IMessage>().Mark<MessageAttribute>(PongOpcode); }
namespace Hotfix {
NORQ_GENERIC_DEFINITION(AMHandlerDefinition, "Hotfix::AMHandler") { b.GenericParam("T").Abstract(); }
}
// The handler mark takes no opcode. The message type is named only by the base AMHandler<Ping>,
// and 5101 stands on the record of Ping.
NORQ_TYPE(Hotfix::PingHandler) { b.Base<AMHandler<Ping>>().Ctor<>().Mark<MessageHandleAttribute>(); }
NORQ_TYPE(Hotfix::EchoHandler) {
    // Two numbers meet here: 5102 is the class's own opcode as a message, while the Pong it
    // handles has 5103.
    b.Base<AMHandler<Pong>>().Ctor<>().Mark<MessageAttribute>(EchoOpcode).Mark<MessageHandleAttribute>();
}
NORQ_TYPE(Hotfix::PreheatFirst) {
    // Registrations is called inside the lambda, so it reports the state when the initialiser
    // runs, not when the record is built. With 5101 registered and an empty bus the line ends in
    // "opcode taken, bus 0".
    b.Mark<Main::PreheatStaticAttribute>().StaticInit([] { Journal("preheat PreheatFirst, " + Registrations(PingOpcode)); });
}
NORQ_TYPE(Hotfix::NotPreheated) { b.StaticInit([] { Journal("preheat NotPreheated"); }); }
NORQ_TYPE_EXTERN(Hotfix::PreheatValue) {
    b.Mark<Main::PreheatStaticAttribute>().StaticInit([] { Journal("preheat PreheatValue"); });
}
NORQ_TYPE(Hotfix::GardenEvent) { b.Interfaces<Norq::Game::IEvent>().Ctor<>(); }
NORQ_TYPE(Hotfix::WeatherEvent) { b.Interfaces<Norq::Game::IEvent>().Ctor<>(); }
// Keep this ahead of LateGardenManager: the pair tests that the first manager of an event type
// stays.
NORQ_TYPE(Hotfix::GardenManager) {
    b.Base<Norq::Game::AEventManager<GardenEvent>>().Ctor<>().Mark<EventHandleAttribute>();
}
NORQ_TYPE(Hotfix::LateGardenManager) {
    b.Base<Norq::Game::AEventManager<GardenEvent>>().Ctor<>().Mark<EventHandleAttribute>();
}
namespace Hotfix::Other {
NORQ_GENERIC_DEFINITION(AEventManagerDefinition, "Hotfix::Other::AEventManager") { b.GenericParam("T").Abstract(); }
}
// The base is the namesake from Hotfix::Other. It implements IEventManager, so the object made
// from this record really is a manager.
NORQ_TYPE(Hotfix::WeatherManager) { b.Base<Other::AEventManager<WeatherEvent>>().Ctor<>().Mark<EventHandleAttribute>(); }
NORQ_TYPE(Hotfix::PreheatSecond) {
    b.Mark<Main::PreheatStaticAttribute>().StaticInit([] { Journal("preheat PreheatSecond"); });
}
// StartUp and Main add the registrations to their lines, so a test can compare the state at each
// entry. PublishGarden is an extra entry that publishes from inside the module, where GardenEvent
// is a known type.
NORQ_TYPE(Hotfix::HotfixMain) {
    b.StaticMethod("StartUp", [] { Journal("StartUp, " + Registrations(PingOpcode)); })
        .StaticMethod("Main", [] { Journal("Main, " + Registrations(PingOpcode)); })
        .StaticMethod("Update", [] { Journal("Update"); })
        .StaticMethod("PublishGarden", [] { Norq::Game::EventManager::EventBus()->Publish(GardenEvent()); });
}
