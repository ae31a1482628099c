#pragma once
// The demo module's message classes and their records.

#include "hotfix_messages.pb.h"
#include "network/base/message.h"

NORQ_DECLARE_TYPE(Hotfix::C2G_Login)
NORQ_DECLARE_TYPE(Hotfix::G2C_Login)
NORQ_DECLARE_TYPE(Hotfix::G2C_Notice)

namespace Hotfix::Opcodes {
constexpr uint16_t C2G_Login = 1001;
constexpr uint16_t G2C_Login = 1002;
constexpr uint16_t G2C_Notice = 2001;
}  // namespace Hotfix::Opcodes
