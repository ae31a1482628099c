#pragma once
// The root of the entity model: a random 64-bit instance id and a name. An id of 0
// means "disposed".

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/system.h"

namespace Norq::Game {

class ComponentBase;

class BaseObject : public System::IDisposable {
    NORQ_OBJECT(BaseObject)
public:
    // Draws the id: the first 8 bytes, little-endian, of a new random Guid.
    BaseObject();
    ~BaseObject() override;

    int64_t InstanceID() const { return _instanceID; }
    void SetInstanceID(int64_t id) { _instanceID = id; }
    // Empty until set.
    const std::string& Name() const;
    void SetName(std::string name);

    // Sets the id to 0.
    void Dispose() override;

private:
    int64_t _instanceID;
    // Null until set; kept small, since the tick reads the fields that follow.
    std::unique_ptr<std::string> _name;
};

// The truth test: set and not disposed. A component's test looks only at the
// pointer (the overload is chosen by the static type, as C#'s operator is).
inline bool Live(const BaseObject* o) { return o != nullptr && o->InstanceID() != 0; }
inline bool Live(const ComponentBase* c) { return c != nullptr; }
template <class T>
bool Live(const std::shared_ptr<T>& p) {
    return Live(p.get());
}

}  // namespace Norq::Game
