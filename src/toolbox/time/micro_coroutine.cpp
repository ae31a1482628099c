#include "toolbox/time/micro_coroutine.h"

#include <algorithm>

#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"

namespace Norq::Game {

// The resume callback of one parked routine. Resumes at most once, and only while the
// runner is alive; when the instruction lets go of it unused, the routine is no longer
// parked nor marked (nothing will bring it back).
struct MicroCoroutine::Resume {
    Resume(std::weak_ptr<MicroCoroutine> owner, Entry entry) : owner(std::move(owner)), entry(std::move(entry)) {}
    Resume(const Resume&) = delete;
    Resume& operator=(const Resume&) = delete;
    ~Resume() {
        if (resumed) return;
        if (auto runner = owner.lock()) {
            runner->_parked.erase(entry.id);
            runner->_stopCoroutineKeys.erase(entry.id);  // it will never come up to drop it
        }
    }

    void operator()() {
        if (resumed) return;
        resumed = true;
        auto runner = owner.lock();
        if (!MarletEngine::Alive(runner)) return;
        runner->_parked.erase(entry.id);
        // Resumed inside its own Yield (a wait that was already over): it goes on in the
        // next pass, as after a plain yield, instead of stepping again in this one.
        if (runner->_inPark && runner->_parkingId == entry.id) {
            runner->_resumedInPark = std::move(entry);
        } else {
            runner->_routines.push_back(std::move(entry));
        }
    }

    std::weak_ptr<MicroCoroutine> owner;
    Entry entry;
    bool resumed = false;
};

MicroCoroutine::MicroCoroutine() = default;
MicroCoroutine::~MicroCoroutine() = default;

CoroutineInfo MicroCoroutine::StartMicroCoroutine(System::Collections::IEnumeratorPtr coroutine) {
    _index = static_cast<int32_t>(static_cast<uint32_t>(_index) + 1u);  // wraps as C#'s int does
    _routines.push_back(Entry{_index, coroutine});
    return CoroutineInfo{_index, std::move(coroutine), nullptr};
}

bool MicroCoroutine::IsLive(int32_t id) const {
    if ((_inStep && _steppingId == id) || _parked.contains(id)) return true;
    // Entries a running pass has moved on from are empty.
    return std::any_of(_routines.begin(), _routines.end(),
                       [id](const Entry& e) { return e.id == id && e.value != nullptr; });
}

void MicroCoroutine::StopMicroCoroutine(const CoroutineInfo& coroutine) {
    if (!coroutine.value) return;
    if (coroutine.yieldInstruction) {
        coroutine.yieldInstruction->Dispose();
        return;
    }
    // The mark is kept until the routine next comes up, so a routine parked on an
    // instruction, or one that has already stepped in the running pass, is still dropped.
    if (IsLive(coroutine.id)) _stopCoroutineKeys.insert(coroutine.id);
}

void MicroCoroutine::Park(size_t index, const std::shared_ptr<IYieldInstruction>& instruction) {
    const int32_t id = _routines[index].id;
    auto resume =
        std::make_shared<Resume>(std::weak_ptr<MicroCoroutine>(System::SharedFrom(this)), std::move(_routines[index]));
    _parked.insert(id);
    _inPark = true;
    _parkingId = id;
    try {
        instruction->Yield(System::Action<>([resume] { (*resume)(); }));
    } catch (...) {
        _inPark = false;
        throw;
    }
    _inPark = false;
}

void MicroCoroutine::Update() {
    size_t write = _stepped;
    size_t i = _stepped;
    // Keeps the pass's bookkeeping when a step's error leaves it: the entries not yet
    // stepped close up behind the ones already stepped, which wait for a full pass.
    struct Cut {
        MicroCoroutine& self;
        size_t& write;
        size_t& i;
        bool done = false;
        ~Cut() {
            auto& r = self._routines;
            if (done) {
                r.resize(write);
                self._stepped = 0;
                return;
            }
            self._inStep = false;
            self._inPark = false;
            if (self._resumedInPark) r[write++] = std::move(*std::exchange(self._resumedInPark, std::nullopt));
            r.erase(r.begin() + static_cast<std::ptrdiff_t>(write), r.begin() + static_cast<std::ptrdiff_t>(i + 1));
            self._stepped = write;
        }
    } cut{*this, write, i};

    // Entries queued during the pass (started by a step, or resumed) step in it too.
    for (; i < _routines.size(); ++i) {
        const int32_t id = _routines[i].id;
        if (!_stopCoroutineKeys.empty() && _stopCoroutineKeys.erase(id) > 0) {
            _routines[i].value.reset();
            continue;
        }
        // A step may queue routines (the list may move); the routine object stays put.
        System::Collections::IEnumerator* routine = _routines[i].value.get();
        if (!routine) throw System::NullReferenceException();  // started without a routine, as C# fails
        _inStep = true;
        _steppingId = id;
        bool more = false;
        try {
            more = routine->MoveNext();
        } catch (...) {
            _routines[i].value.reset();
            _stopCoroutineKeys.erase(id);
            throw;
        }
        _inStep = false;
        // The step destroyed this runner's object: the pass ends here (the host keeps
        // the component itself alive through the call).
        if (IsDestroyed()) return;
        if (!more) {
            _routines[i].value.reset();
            if (!_stopCoroutineKeys.empty()) _stopCoroutineKeys.erase(id);
            continue;
        }
        System::ObjectPtr current = routine->Current();
        if (current) {
            if (System::detail::CastObject<MarletEngine::YieldInstruction>(current)) {
                Norq::Platform::EngineLog::LogWarning(
                    System::Format("MicroCoroutine is not supports yield return MarletEngine.YieldInstruction. "
                                   "return value = {0}",
                                   current));
            } else if (auto instruction = System::detail::CastObject<IYieldInstruction>(std::move(current))) {
                Park(i, instruction);
                if (IsDestroyed()) return;
                if (_resumedInPark) _routines[write++] = std::move(*std::exchange(_resumedInPark, std::nullopt));
                continue;
            }
        }
        if (write != i) _routines[write] = std::move(_routines[i]);
        ++write;
    }
    cut.done = true;
}

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::IYieldInstruction) { b.Interfaces<System::IDisposable>(); }
NORQ_TYPE(Norq::Game::MicroCoroutine) { b.Base<MarletEngine::ScriptComponent>().Ctor<>(); }
