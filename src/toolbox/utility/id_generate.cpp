#include "toolbox/utility/id_generate.h"

#include "toolbox/time/time_helper.h"

namespace Norq::Game {
namespace {
int64_t _instanceIdGenerator = 0;  // kept as the record has it; nothing reads it
int64_t _appId = 0;
uint16_t _value = 0;

// Wrapping 64-bit arithmetic, as the record's unchecked sums.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
}  // namespace

void IdGenerate::SetAppId(int64_t value) {
    _appId = value;
    _instanceIdGenerator = Wrap(static_cast<uint64_t>(value) << 48);
}

int64_t IdGenerate::GenerateId() {
    ++_value;
    const uint64_t app = static_cast<uint64_t>(_appId) << 48;
    const uint64_t ms = static_cast<uint64_t>(TimeHelper::GetNewMs()) << 16;
    return Wrap(app + ms + _value);
}

void IdGenerate::ResetForTests() {
    _instanceIdGenerator = 0;
    _appId = 0;
    _value = 0;
}

}  // namespace Norq::Game
