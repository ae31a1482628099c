#pragma once
// Runs fn and checks that it raises E with the given message (and parameter name).

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/core/exceptions.h"

namespace Norq::Tests {

template <class E>
void ExpectError(const std::function<void()>& fn, const std::string& message,
                 std::optional<std::string> paramName = std::nullopt) {
    try {
        fn();
        ADD_FAILURE() << "nothing raised, expected: " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message);
        if constexpr (std::is_base_of_v<System::ArgumentException, E>) {
            if (paramName) {
                EXPECT_EQ(e.ParamName(), *paramName);
            }
        }
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong kind of error: " << System::ExceptionText(e);
    }
}

}  // namespace Norq::Tests
