#pragma once
// TimeTween: a component that reports each tween's progress (0 to 1) to its callback
// every frame for a duration, for a number of cycles or until stopped, and calls the
// stop callback when the tween ends. Tweens are keyed by the tag StartTimer returns;
// their records come from and go back to the ObjectPoolManger service.
//
//   auto tag = tween->StartTimer(0.5f, [](float t) { ... }, 1, [] { ... });
//   tween->Pause(tag); tween->Play(tag); tween->Stop(tag);
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "container/marks/inject.h"
#include "platform/core/delegate.h"
#include "platform/engine/script_component.h"
#include "toolbox/pool/object_pool_manger.h"

namespace Norq::Game {

struct TimeTweenTag {
    int32_t id = 0;
    // The tag of no tween (the smallest 32-bit value); real tweens count from 1.
    static const TimeTweenTag Null;
    bool operator==(const TimeTweenTag&) const = default;
};

class TimeTweenInfo : public IPoolObjectDispose {
    NORQ_OBJECT(TimeTweenInfo)
public:
    TimeTweenInfo();
    ~TimeTweenInfo() override;

    int32_t id = 0;
    float CurrentTime = 0.0f;   // seconds run in the current cycle
    float DurationTime = 0.0f;  // seconds per cycle
    // Cycles left: lowered at the end of a cycle while above 0; the tween ends at the end
    // of a cycle after which it is 0, so a negative value repeats until Stop.
    float CycleIndex = 0.0f;
    bool IsStop = false;
    bool IsPause = false;
    System::Action<float> Callback;
    System::Action<> StopCallback;

    void InitInfo(int32_t id, float durationTime, System::Action<float> callback, int32_t cycleIndex, bool isPlay,
                  System::Action<> stopCallback);

    std::string Name() const override;
    bool IsActivation() const override { return isActivation; }
    void SetIsActivation(bool) override {}
    void OnFetch() override { isActivation = true; }
    void OnRecycle() override { Clear(); }
    void OnDispose() override { Clear(); }

private:
    void Clear();
    bool isActivation = true;
};

class TimeTween : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(TimeTween)
public:
    TimeTween();
    ~TimeTween() override;

    TimeTweenTag StartTimer(float durationTime, System::Action<float> callback, bool isAutoPlay, int32_t cycleIndex,
                            System::Action<> stopCallback);
    TimeTweenTag StartTimer(float durationTime, System::Action<float> callback, int32_t cycleIndex,
                            System::Action<> stopCallback);

    // Each is true when the tag's tween is live, false otherwise (Null, or ended).
    bool Play(TimeTweenTag tag);
    bool Pause(TimeTweenTag tag);
    bool ResetTime(TimeTweenTag tag);
    // Ends the tween at the next frame in which it is not paused, without another
    // progress call.
    bool Stop(TimeTweenTag tag);

    // Disposes the record pool and forgets every tween (when the component is destroyed).
    void Dispose();

    size_t Count() const { return _timerBufferList.size(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    TimeTweenInfo* Find(TimeTweenTag tag) const;
    int32_t NextId();
    void Remove(const std::shared_ptr<TimeTweenInfo>& info, size_t index);

    std::unordered_map<int32_t, std::shared_ptr<TimeTweenInfo>> _timeTweenInfoMap;
    std::vector<std::shared_ptr<TimeTweenInfo>> _timerBufferList;  // start order
    std::shared_ptr<ObjectPoolManger> _objectPoolSystem;
    int32_t id = 0;
    InjectProvider _serviceProviderField_TimeTween;
};

}  // namespace Norq::Game
