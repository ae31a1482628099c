#pragma once

#include <cstdint>
#include <string>

namespace Norq {

enum class ServiceLifetime : int32_t {
    Singleton = 0,  // one instance per provider, held by the root scope
    Transient = 1,  // a new instance on every resolution
    Scoped = 2,     // one instance per scope
};

// The enumeration's name ("Singleton"), or the number for any other value.
std::string ToText(ServiceLifetime lifetime);

}  // namespace Norq
