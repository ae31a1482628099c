#pragma once
// The attribute scan of the hot-update module: a filter holding an ordered list of
// handles; each handle tests one kind of mark on a type and registers what it finds
// (message types and handlers with the session service, static initialisers, event
// managers on the event bus). Marks count only on the type itself, never inherited.

#include <memory>
#include <vector>

#include "container/marks/inject.h"
#include "platform/core/system.h"
#include "platform/core/type.h"

namespace Main::Network {
class ISessionService;
}

namespace Main {

// Marks a class or value type whose static initialiser runs during the scan.
class PreheatStaticAttribute : public System::Attribute {
    NORQ_OBJECT(PreheatStaticAttribute)
public:
    PreheatStaticAttribute() = default;
};

// Marks the hot-update module itself; nothing in the shell reads it.
class HotfixProjectAttribute : public System::Attribute {
    NORQ_OBJECT(HotfixProjectAttribute)
public:
    HotfixProjectAttribute() = default;
};

class AttributeFilterHandle : public virtual System::Object {
    NORQ_OBJECT(AttributeFilterHandle)
public:
    // Tests one type and registers it when it qualifies.
    virtual void Handle(const System::Type* type) = 0;
};

class AttributeFilter : public System::IDisposable {
    NORQ_OBJECT(AttributeFilter)
public:
    AttributeFilter() = default;
    void AddHandle(std::shared_ptr<AttributeFilterHandle> handle);
    // Every handle added before the call, in the order added, sees the type; a handle
    // may dispose or drop the filter.
    void Filter(const System::Type* type);
    // Empties the list; the handles get no call.
    void Dispose() override;
    size_t Count() const { return handles.size(); }

private:
    std::vector<std::shared_ptr<AttributeFilterHandle>> handles;
};

// A type with its own MessageAttribute goes to SetHandle under that opcode.
class NetMessageAttributeHandle : public AttributeFilterHandle {
    NORQ_OBJECT(NetMessageAttributeHandle)
    Norq::InjectProvider _serviceProviderField_NetMessageAttributeHandle;
    std::shared_ptr<Network::ISessionService> sessionService;

public:
    NetMessageAttributeHandle();
    void Handle(const System::Type* type) override;
};

// A MessageHandleAttribute type whose direct base's first generic argument is a marked
// message class goes to SetHandle under that message's opcode.
class MessageHandleAttributeHandle : public AttributeFilterHandle {
    NORQ_OBJECT(MessageHandleAttributeHandle)
    Norq::InjectProvider _serviceProviderField_MessageHandleAttributeHandle;
    std::shared_ptr<Network::ISessionService> sessionService;

public:
    MessageHandleAttributeHandle();
    void Handle(const System::Type* type) override;
};

// Runs the static initialiser of a PreheatStaticAttribute type (once per process).
class PreheatStaticAttributeHandle : public AttributeFilterHandle {
    NORQ_OBJECT(PreheatStaticAttributeHandle)
    Norq::InjectProvider _serviceProviderField_PreheatStaticAttributeHandle;
    std::shared_ptr<Network::ISessionService> sessionService;  // resolved, never used

public:
    PreheatStaticAttributeHandle();
    void Handle(const System::Type* type) override;
};

// Creates an EventHandleAttribute type (its direct base must be named AEventManager`1)
// and subscribes it on the event bus for its event type.
class EventHandleAttributeHandle : public AttributeFilterHandle {
    NORQ_OBJECT(EventHandleAttributeHandle)
public:
    EventHandleAttributeHandle() = default;
    void Handle(const System::Type* type) override;
};

}  // namespace Main
