#pragma once
// Inside the audio system: list access that raises the list's out-of-range error.

#include <cstdint>
#include <vector>

#include "platform/core/exceptions.h"

namespace Norq::Game::detail {

template <class T>
const T& AudioAt(const std::vector<T>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) throw System::ArgumentOutOfRangeException("index");
    return list[static_cast<size_t>(index)];
}

}  // namespace Norq::Game::detail
