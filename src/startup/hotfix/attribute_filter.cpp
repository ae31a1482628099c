/*
 * Sorts the types of a module by their marks and passes each on to the place that will use it.
 * AttributeFilter offers a type to its handles in turn, and a handle returns quietly when its mark
 * is absent. Message types and their handlers meet in the session service under a shared opcode,
 * which both sides read from the message type's own mark. Event managers are the strict case: once
 * marked, a type that does not fit throws instead of being skipped.
 */
#include "startup/hotfix/attribute_filter.h"

#include "container/registry/container_manager.h"
#include "network/base/message.h"
#include "network/session_service.h"
#include "platform/core/assembly.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "toolbox/event/event_manager.h"

namespace Main {

namespace {
using Network::Base::MessageAttribute;

// The opcode of a type's own MessageAttribute; false when it has none.
bool OwnOpcode(const System::Type* type, uint16_t& opcode) {
    auto mark = type->GetCustomAttribute<MessageAttribute>();
    if (!mark) return false;
    opcode = mark->Opcode();
    return true;
}
}  // namespace

void AttributeFilter::AddHandle(std::shared_ptr<AttributeFilterHandle> handle) { handles.push_back(std::move(handle)); }

void AttributeFilter::Filter(const System::Type* type) {
    // The handles counted now, held: a handle may dispose or drop the filter.
    const std::vector<std::shared_ptr<AttributeFilterHandle>> counted = handles;
    // An exception from a handle leaves the loop, so the handles after it do not see this type.
    for (const auto& handle : counted) handle->Handle(type);
}

void AttributeFilter::Dispose() { handles.clear(); }

// The service is resolved from the provider field, so that field must stay declared before
// sessionService in the class: members are built in declaration order, whatever this list says.
// The other two constructors that resolve a service depend on the same order.
NetMessageAttributeHandle::NetMessageAttributeHandle()
    : _serviceProviderField_NetMessageAttributeHandle(Norq::InjectProvider::FromBaseProvider()),
      sessionService(_serviceProviderField_NetMessageAttributeHandle.Resolve<Network::ISessionService>()) {}

void NetMessageAttributeHandle::Handle(const System::Type* type) {
    uint16_t opcode = 0;
    if (!OwnOpcode(type, opcode)) return;
    sessionService->SetHandle(type, opcode);
}

MessageHandleAttributeHandle::MessageHandleAttributeHandle()
    : _serviceProviderField_MessageHandleAttributeHandle(Norq::InjectProvider::FromBaseProvider()),
      sessionService(_serviceProviderField_MessageHandleAttributeHandle.Resolve<Network::ISessionService>()) {}

void MessageHandleAttributeHandle::Handle(const System::Type* type) {
    if (!type->IsDefined(System::TypeOf<Network::Base::MessageHandleAttribute>())) return;
    const System::Type* base = type->BaseType();
    if (!base || base->GetGenericArguments().empty()) return;
    uint16_t opcode = 0;
    // The opcode comes from the message type, not from the handler. For a handler whose base is a
    // template over a message marked 100, SetHandle gets the handler type and 100. As the mark is
    // read directly, the handler may be scanned before its message. An unmarked message leaves the
    // handler unregistered, with no error.
    if (!OwnOpcode(base->GetGenericArguments().front(), opcode)) return;
    sessionService->SetHandle(type, opcode);
}

PreheatStaticAttributeHandle::PreheatStaticAttributeHandle()
    : _serviceProviderField_PreheatStaticAttributeHandle(Norq::InjectProvider::FromBaseProvider()),
      sessionService(_serviceProviderField_PreheatStaticAttributeHandle.Resolve<Network::ISessionService>()) {}

void PreheatStaticAttributeHandle::Handle(const System::Type* type) {
    if (!type->IsDefined(System::TypeOf<PreheatStaticAttribute>())) return;
    type->RunClassConstructor();
}

void EventHandleAttributeHandle::Handle(const System::Type* type) {
    if (!type->IsDefined(System::TypeOf<Norq::Game::EventHandleAttribute>())) return;
    // Only the simple names are compared: a base of that name from anywhere passes.
    const System::Type* base = type->BaseType();
    // A type without a base is compared under Object's name, so it fails the test below with the
    // same exception as a wrong base.
    const std::string& baseName = base ? base->Name() : System::TypeOf<System::Object>()->Name();
    if (baseName != Norq::Game::AEventManagerDefinition()->Name()) {
        throw System::Exception(type->FullName() + " 必须继承 AEventManager");
    }
    System::ObjectPtr created = type->Assembly()->CreateInstance(type->FullName());
    if (!created) throw System::NullReferenceException();
    // The name test above does not prove the type, so the created object must also show the
    // IEventManager interface before it reaches the bus.
    auto manager = std::dynamic_pointer_cast<Norq::Game::IEventManager>(created);
    if (!manager) throw System::InvalidCastException();
    const System::Type* managerBase = created->GetType()->BaseType();
    if (!managerBase || managerBase->GetGenericArguments().empty()) throw System::IndexOutOfRangeException();
    // The base's first generic argument is the event type: a manager whose base is AEventManager
    // over some event E is subscribed under E.
    Norq::Game::EventManager::EventBus()->Subscribe(managerBase->GetGenericArguments().front(), created);
}

}  // namespace Main

NORQ_TYPE(Main::PreheatStaticAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Main::HotfixProjectAttribute) { b.Base<System::Attribute>().Ctor<>(); }
NORQ_TYPE(Main::AttributeFilterHandle) {}
NORQ_TYPE(Main::AttributeFilter) { b.Interfaces<System::IDisposable>().Ctor<>(); }
NORQ_TYPE(Main::NetMessageAttributeHandle) { b.Base<Main::AttributeFilterHandle>().Ctor<>(); }
NORQ_TYPE(Main::MessageHandleAttributeHandle) { b.Base<Main::AttributeFilterHandle>().Ctor<>(); }
NORQ_TYPE(Main::PreheatStaticAttributeHandle) { b.Base<Main::AttributeFilterHandle>().Ctor<>(); }
NORQ_TYPE(Main::EventHandleAttributeHandle) { b.Base<Main::AttributeFilterHandle>().Ctor<>(); }
