/*
 * Gives each object a random id and allocates its name only once one is set; disposal clears the
 * id alone, so the name stays readable.
 */
#include "toolbox/world/base_object.h"

#include "platform/core/guid.h"
#include "platform/core/type_builder.h"

namespace Norq::Game {

NORQ_TYPE(Norq::Game::BaseObject) { b.Interfaces<System::IDisposable>().Ctor<>(); }

namespace {
int64_t NewInstanceID() {
    const auto bytes = System::Guid::NewGuid().ToByteArray();
    uint64_t id = 0;
    // The first byte fills the lowest bits: 01 02 followed by six zero bytes gives 0x0201.
    for (int i = 0; i < 8; ++i) id |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return static_cast<int64_t>(id);
}
}  // namespace

BaseObject::BaseObject() : _instanceID(NewInstanceID()) {}
BaseObject::~BaseObject() = default;

const std::string& BaseObject::Name() const {
    static const std::string empty;
    return _name ? *_name : empty;
}

void BaseObject::SetName(std::string name) {
    if (_name) {
        *_name = std::move(name);
    } else {
        _name = std::make_unique<std::string>(std::move(name));
    }
}

void BaseObject::Dispose() { _instanceID = 0; }

}  // namespace Norq::Game
