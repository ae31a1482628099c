/*
 * Turns integers into binary text for the log, and times a batch of random delays when a key is
 * pressed. DebugBit logs what DebugBitText lays out from the digits of LongToBit.
 * TestScript::Update starts Measure without waiting for it, and Measure logs the elapsed
 * milliseconds once its ten tasks are done. The type and field tables at the end register the
 * classes with the engine.
 */
#include "devtools/debug/game_helper.h"

#include <vector>

#include "platform/core/format.h"
#include "platform/engine/delay.h"
#include "platform/engine/field_table.h"
#include "platform/engine/host.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/random.h"
#include "platform/input/input.h"
#include "platform/log/engine_log.h"

bool GameHelper::IsEditor = false;

std::optional<std::string> GameHelper::ToJson(const System::ObjectPtr&) { return std::nullopt; }

std::string GameHelper::LongToBit(int64_t value) {
    // Unsigned, so the right shift brings in zeros and the loop ends for negative values too: -1
    // gives 64 ones.
    auto bits = static_cast<uint64_t>(value);
    if (bits == 0) return "0";
    std::string text;
    // The lowest bit comes out first, so each digit goes in at the front: 5 yields "1", "01",
    // "101". Zero would leave the text empty, hence the early return.
    for (; bits != 0; bits >>= 1) text.insert(text.begin(), (bits & 1u) ? '1' : '0');
    return text;
}

// Lays out the low 36 bits as three lines of three comma-separated groups of four, highest bits
// first. For 5 the last line is "0000,0000,0101", and it too ends in a newline.
std::string GameHelper::DebugBitText(int64_t value) {
    constexpr size_t kPositions = 36;
    std::string bits = LongToBit(value);
    if (bits.size() < kPositions) bits.insert(0, kPositions - bits.size(), '0');
    // Cuts from the front, so bits 36 and up are dropped. With the padding above this leaves
    // exactly 36 digits, which keeps the last group's offset of 32 in range.
    if (bits.size() > kPositions) bits.erase(0, bits.size() - kPositions);
    std::string out;
    for (int group = 1; group <= 9; ++group) {
        out.append(bits, static_cast<size_t>(group - 1) * 4, 4);
        out += group % 3 == 0 ? "\n" : ",";
    }
    return out;
}

void GameHelper::DebugBit(int64_t value) { Norq::Platform::EngineLog::LogError(DebugBitText(value)); }

namespace Main::Tools {
ProjectCloneHelper::ProjectCloneHelper() = default;
ProjectCloneHelper::~ProjectCloneHelper() = default;
}  // namespace Main::Tools

namespace Main::Tools::MonoObject {
ViewCameraControl::ViewCameraControl() = default;
ViewCameraControl::~ViewCameraControl() = default;
}  // namespace Main::Tools::MonoObject

namespace Main::Services {
MemoryManager::MemoryManager() = default;
MemoryManager::~MemoryManager() = default;
}  // namespace Main::Services

TestScript::TestScript() = default;
TestScript::~TestScript() = default;

void TestScript::Update() {
    if (!MarletEngine::Input::GetKeyDown(MarletEngine::KeyCode::A)) return;
    Measure();
}

// Static: a measurement keeps nothing of the component, so it outlives it.
Norq::Platform::AsyncVoid TestScript::Measure() {
    const uint64_t start = Norq::Platform::EngineHost::MonotonicMs();
    std::vector<Norq::Game::ValueTask<>> tasks;
    tasks.reserve(10);
    // All ten tasks are created before the first is awaited; the vector lives in the coroutine's
    // frame, so they stay valid across the waits.
    for (int i = 0; i < 10; ++i) tasks.push_back(RandomDelayTask());
    for (auto& task : tasks) {
        co_await task;
    }
    // Read after every task has been awaited, so it covers the longest delay whatever order they
    // finish in.
    const uint64_t elapsed = Norq::Platform::EngineHost::MonotonicMs() - start;
    Norq::Platform::EngineLog::Log(System::ToText(static_cast<int64_t>(elapsed)));
}

// Each call draws its own length, so the tasks of one measurement can finish in any order.
Norq::Game::ValueTask<> TestScript::RandomDelayTask() {
    const int32_t d = MarletEngine::Random::Range(2000, 10000);
    auto delay = Norq::Platform::Delay(d);
    co_await delay;
}

NORQ_TYPE(Main::Tools::ProjectCloneHelper) { b.Ctor<>(); }
NORQ_TYPE(Main::Tools::MonoObject::ViewCameraControl) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(Main::Tools::MonoObject::ViewCameraControl) {
    using V = Main::Tools::MonoObject::ViewCameraControl;
    f.Field("LockX", &V::LockX).Field("LockY", &V::LockY);
}
NORQ_TYPE(Main::Services::MemoryManager) { b.Ctor<>(); }
NORQ_TYPE(TestScript) { b.Base<MarletEngine::Component>().Ctor<>(); }
