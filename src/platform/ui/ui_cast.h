#pragma once
// A cast from a component to one of its classes or interfaces that remembers its answer
// per object layout (a cross-cast through the virtual Object base is a slow search).

#include <typeinfo>

#include "platform/core/boxing.h"
#include "platform/engine/scene_object.h"

namespace Norq::Platform::detail {

template <class E>
E* UiCast(MarletEngine::Component* c) {
    if (!c) return nullptr;
    return static_cast<E*>(System::detail::CastFromObject(static_cast<System::Object*>(c), typeid(E),
                                                          [](System::Object* x) -> void* {
                                                              return const_cast<void*>(
                                                                  static_cast<const void*>(dynamic_cast<E*>(x)));
                                                          }));
}

}  // namespace Norq::Platform::detail
