#include "toolbox/time/norq_wait_for_seconds.h"

#include <algorithm>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "toolbox/time/timer.h"

namespace Norq::Game {

namespace {
std::vector<std::shared_ptr<NorqWaitForSeconds>>& Pool() {
    static std::vector<std::shared_ptr<NorqWaitForSeconds>> pool;
    return pool;
}
// The timer of a wait. The suspended wait keeps only its handle, not the Timer.
TimerWheelHandle StartTimer(float seconds) {
    auto timer = Timer::Instance();
    if (!timer) throw System::NullReferenceException();
    return timer->StartTimer(Timer::SecondsToMilliseconds(seconds));
}

}  // namespace

NorqWaitForSeconds::NorqWaitForSeconds() = default;
NorqWaitForSeconds::NorqWaitForSeconds(float seconds) : _seconds(seconds) {}
NorqWaitForSeconds::~NorqWaitForSeconds() = default;

std::shared_ptr<NorqWaitForSeconds> NorqWaitForSeconds::Wait(float seconds) {
    std::shared_ptr<NorqWaitForSeconds> wait;
    if (Pool().empty()) {
        wait = std::make_shared<NorqWaitForSeconds>();
        wait->_pooled = true;
    } else {
        wait = std::move(Pool().back());
        Pool().pop_back();
        wait->_inPool = false;
    }
    wait->_seconds = seconds;
    wait->activate = true;
    return wait;
}

void NorqWaitForSeconds::Yield(System::Action<> action) {
    if (_inPool) {
        // Yielded again after it went back to the pool: it is this caller's until the
        // wait is over, not the next Wait's.
        auto& pool = Pool();
        pool.erase(std::remove(pool.begin(), pool.end(), System::SharedFrom(this)), pool.end());
        _inPool = false;
    }
    activate = true;
    YieldAsync(System::SharedFrom(this), _use, std::move(action));
}

Norq::Platform::AsyncVoid NorqWaitForSeconds::YieldAsync(std::shared_ptr<NorqWaitForSeconds> self, uint32_t use,
                                                         System::Action<> action) {
    TimerWheelHandle handle = StartTimer(self->_seconds);
    co_await handle.CompleteTask()->Task();
    // Only for the use that started this timer: one disposed meanwhile, and perhaps
    // handed out again, is left alone.
    if (self->_use != use || !self->activate) co_return;
    if (action) action();
    // A constructed instance stays the caller's, to be yielded again; its other waits
    // (one instance yielded by several routines) go on.
    if (self->_pooled) self->Dispose();
}

void NorqWaitForSeconds::Dispose() {
    ++_use;
    activate = false;
    if (!_pooled || _inPool) return;
    _seconds = 0.0f;
    _inPool = true;
    Pool().push_back(System::SharedFrom(this));
}

size_t NorqWaitForSeconds::PoolCount() { return Pool().size(); }
void NorqWaitForSeconds::ResetPoolForTests() {
    for (auto& wait : Pool()) wait->_inPool = false;
    Pool().clear();
}

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::NorqWaitForSeconds) {
    b.Interfaces<Norq::Game::IYieldInstruction>().Ctor<>().Ctor<float>({System::Param("seconds")});
}
