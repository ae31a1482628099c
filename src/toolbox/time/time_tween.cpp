/*
 * Runs timed callbacks from a per-frame update. Starting a tween takes a record from the pool, or
 * makes one, and puts that same record in a map for lookup by tag and in a list that the update
 * walks. Control calls only change the record's fields; the update acts on them, adding frame
 * time, reporting progress, counting cycles and finally removing the record. Callbacks run in the
 * middle of that walk and may start, stop or dispose tweens, so the update checks its state again
 * after each progress call.
 */
#include "toolbox/time/time_tween.h"

#include <algorithm>
#include <limits>

#include "platform/core/type_builder.h"
#include "platform/engine/time.h"

namespace Norq::Game {

const TimeTweenTag TimeTweenTag::Null{std::numeric_limits<int32_t>::min()};

// ---------------------------------------------------------------------------
// TimeTweenInfo

TimeTweenInfo::TimeTweenInfo() = default;
TimeTweenInfo::~TimeTweenInfo() = default;

std::string TimeTweenInfo::Name() const { return "TimeTweenInfo"; }

// Sets every field except isActivation, which OnFetch raises, so a reused record carries nothing
// over from its last tween.
void TimeTweenInfo::InitInfo(int32_t id_, float durationTime, System::Action<float> callback, int32_t cycleIndex,
                             bool isPlay, System::Action<> stopCallback) {
    id = id_;
    CurrentTime = 0.0f;
    IsStop = false;
    DurationTime = durationTime;
    CycleIndex = static_cast<float>(cycleIndex);
    IsPause = !isPlay;
    Callback = std::move(callback);
    StopCallback = std::move(stopCallback);
}

// Dropping both callbacks also releases whatever they captured, so an idle record keeps no objects
// alive.
void TimeTweenInfo::Clear() {
    id = 0;
    CurrentTime = DurationTime = CycleIndex = 0.0f;
    IsStop = IsPause = false;
    Callback = nullptr;
    StopCallback = nullptr;
    isActivation = false;
}

// ---------------------------------------------------------------------------
// TimeTween

TimeTween::TimeTween() = default;
TimeTween::~TimeTween() = default;

void TimeTween::Awake() {
    _serviceProviderField_TimeTween = InjectProvider::FromBaseProvider();
    _objectPoolSystem = _serviceProviderField_TimeTween.Resolve<ObjectPoolManger>();
}

void TimeTween::OnDestroy() { Dispose(); }

int32_t TimeTween::NextId() {
    // Wraps as C#'s int does, past the Null tag and past tweens still running.
    do {
        // Added as unsigned because signed overflow is undefined: 2147483647 steps to -2147483648,
        // which is Null's id, so the loop goes on to -2147483647.
        id = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
    } while (id == TimeTweenTag::Null.id || _timeTweenInfoMap.contains(id));
    return id;
}

TimeTweenTag TimeTween::StartTimer(float durationTime, System::Action<float> callback, bool isAutoPlay,
                                   int32_t cycleIndex, System::Action<> stopCallback) {
    const int32_t tweenId = NextId();
    std::shared_ptr<TimeTweenInfo> info;
    if (_objectPoolSystem) info = _objectPoolSystem->PopObject<TimeTweenInfo>();
    if (!info) info = std::make_shared<TimeTweenInfo>();
    info->InitInfo(tweenId, durationTime, std::move(callback), cycleIndex, isAutoPlay, std::move(stopCallback));
    // NextId has just checked that this key is free, so emplace cannot be refused.
    _timeTweenInfoMap.emplace(tweenId, info);
    _timerBufferList.push_back(std::move(info));
    return TimeTweenTag{tweenId};
}

TimeTweenTag TimeTween::StartTimer(float durationTime, System::Action<float> callback, int32_t cycleIndex,
                                   System::Action<> stopCallback) {
    return StartTimer(durationTime, std::move(callback), true, cycleIndex, std::move(stopCallback));
}

TimeTweenInfo* TimeTween::Find(TimeTweenTag tag) const {
    auto it = _timeTweenInfoMap.find(tag.id);
    return it == _timeTweenInfoMap.end() ? nullptr : it->second.get();
}

bool TimeTween::Play(TimeTweenTag tag) {
    TimeTweenInfo* info = Find(tag);
    if (info) info->IsPause = false;
    return info != nullptr;
}

bool TimeTween::Pause(TimeTweenTag tag) {
    TimeTweenInfo* info = Find(tag);
    if (info) info->IsPause = true;
    return info != nullptr;
}

// Called from the progress callback that reports 1, this runs the cycle again without using one
// up, provided the duration is above 0.
bool TimeTween::ResetTime(TimeTweenTag tag) {
    TimeTweenInfo* info = Find(tag);
    if (info) info->CurrentTime = 0.0f;
    return info != nullptr;
}

bool TimeTween::Stop(TimeTweenTag tag) {
    TimeTweenInfo* info = Find(tag);
    if (!info) return false;
    info->IsStop = true;
    info->CycleIndex = 0.0f;
    // A full CurrentTime takes the record past the duration check in Update, and with no cycles
    // left it ends there.
    info->CurrentTime = info->DurationTime;
    return true;
}

void TimeTween::Remove(const std::shared_ptr<TimeTweenInfo>& info, size_t index) {
    // Erased while the id is still set, since Clear zeroes it on recycling.
    _timeTweenInfoMap.erase(info->id);
    if (index < _timerBufferList.size() && _timerBufferList[index] == info) {
        _timerBufferList.erase(_timerBufferList.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        // The index is only a shortcut; if the list has shifted, the record is found by identity.
        std::erase(_timerBufferList, info);
    }
    if (_objectPoolSystem) _objectPoolSystem->PushObject(info);
}

void TimeTween::Update() {
    const float deltaTime = MarletEngine::Time::DeltaTime();
    // Last to first: tweens started by a callback are appended behind the walk (they
    // first move next frame), and one that ends leaves the entries before it in place.
    for (size_t i = _timerBufferList.size(); i-- > 0;) {
        if (i >= _timerBufferList.size()) continue;  // a callback disposed the list
        std::shared_ptr<TimeTweenInfo> info = _timerBufferList[i];
        // A stopped tween that is paused also waits here until Play.
        if (info->IsPause) continue;
        info->CurrentTime += deltaTime;
        if (!info->IsStop && info->Callback) {
            // A duration of 0 or less reports 1 instead of dividing; 0.6 s run of 0.5 s is capped
            // to 1.
            const float progress = info->DurationTime > 0.0f ? std::min(info->CurrentTime / info->DurationTime, 1.0f) : 1.0f;
            // Called through a copy, because a dispose inside the callback may clear the record's
            // own.
            System::Action<float> callback = info->Callback;
            callback(progress);
            if (Find(TimeTweenTag{info->id}) != info.get()) continue;  // disposed meanwhile
        }
        // Read again: the callback may have reset or stopped it.
        if (info->CurrentTime < info->DurationTime) continue;
        // Time beyond the duration is dropped: a 0.5 s cycle that ends at 0.52 starts the next at
        // 0, not 0.02.
        info->CurrentTime = 0.0f;
        if (info->CycleIndex > 0.0f) info->CycleIndex -= 1.0f;
        // A count of 1 falls to 0 and ends here, as does a starting count of 0; -1 is never
        // lowered and repeats.
        if (info->CycleIndex != 0.0f) continue;
        // Ended: out of the tables and back in the pool before the stop callback runs,
        // so an error in it cannot make the tween run another cycle.
        System::Action<> stopCallback = std::move(info->StopCallback);
        Remove(info, i);
        if (stopCallback) stopCallback();
    }
}

void TimeTween::Dispose() {
    if (_objectPoolSystem) _objectPoolSystem->Dispose<TimeTweenInfo>();
    // The id counter is kept, so a tag from before the dispose does not match the next tween
    // started.
    _timeTweenInfoMap.clear();
    _timerBufferList.clear();
}

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::TimeTweenInfo) { b.Interfaces<Norq::Game::IPoolObjectDispose>().Ctor<>(); }
NORQ_TYPE(Norq::Game::TimeTween) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
