#pragma once
// The test message classes and their records (opcodes below).

#include "network/base/message.h"
#include "test_messages.pb.h"
#include "test_required.pb.h"

NORQ_DECLARE_TYPE(Hotfix::C2G_Login)
NORQ_DECLARE_TYPE(Hotfix::G2C_Login)
NORQ_DECLARE_TYPE(Hotfix::G2C_Notice)
NORQ_DECLARE_TYPE(Hotfix::C2M_Move)
NORQ_DECLARE_TYPE(Hotfix::M2C_Moved)
NORQ_DECLARE_TYPE(Hotfix::F2C_Gift)
NORQ_DECLARE_TYPE(Hotfix::S2C_Weather)
NORQ_DECLARE_TYPE(Hotfix::A2C_Ping)
NORQ_DECLARE_TYPE(Hotfix::Plain)
NORQ_DECLARE_TYPE(Hotfix::Empty)
NORQ_DECLARE_TYPE(Hotfix::C2G_BadRpcId)
NORQ_DECLARE_TYPE(Hotfix::C2G_Strict)
NORQ_DECLARE_TYPE(Hotfix::C2G_LowerRpcId)

namespace Hotfix::Opcodes {
constexpr uint16_t C2G_Login = 1001;
constexpr uint16_t G2C_Login = 1002;
constexpr uint16_t G2C_Notice = 2001;
constexpr uint16_t C2M_Move = 3001;
constexpr uint16_t M2C_Moved = 3002;
constexpr uint16_t F2C_Gift = 4001;
constexpr uint16_t S2C_Weather = 5001;
constexpr uint16_t A2C_Ping = 6001;
constexpr uint16_t Plain = 7001;
constexpr uint16_t Empty = 7002;
constexpr uint16_t C2G_BadRpcId = 7003;
constexpr uint16_t C2G_Strict = 7004;
constexpr uint16_t C2G_LowerRpcId = 7005;
}  // namespace Hotfix::Opcodes
