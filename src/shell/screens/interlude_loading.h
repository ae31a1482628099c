#pragma once
// The interlude screen of scene transitions: one full-screen image ("BG") whose
// material's "_Size" goes from -1 to 0 on open and from where it is to 1 on close, each
// in half a second, linearly, on an engine routine of the MicroCoroutine component.
// Load reports are ignored.

#include <cstdint>
#include <memory>

#include "container/marks/inject.h"
#include "platform/core/delegate.h"
#include "platform/engine/script_component.h"
#include "platform/ui/material.h"
#include "toolbox/time/micro_coroutine.h"
#include "ui/loading_ui.h"

namespace Main {

class InterludeLoading : public ::Norq::Game::LoadingUI {
    NORQ_OBJECT(InterludeLoading)
public:
    InterludeLoading();
    ~InterludeLoading() override;

    bool IsSelfAdaption() const override { return false; }
    // Takes the "BG" image's material (not a copy) and the "_Size" id.
    ::Norq::Game::ValueTask<> InitUI() override;

    // From the current value to `target`; the task completes at its end. A new
    // animation ends the running one where it stands (its task completes) and starts
    // from there.
    ::Norq::Game::ValueTask<> AnimateSize(float target);

    float CurrentSize() const { return _currentSize; }

protected:
    ::Norq::Game::ValueTask<> OpenUI() override;
    // Returns at once; the panel closes when "_Size" reaches 1.
    void CloseUI() override;
    void OnLoading(::Norq::Game::LoadingData) override {}

private:
    friend struct InterludeRoutines;
    const std::shared_ptr<Norq::Game::MicroCoroutine>& MicroCoroutine();
    void WriteSize(float value);

    std::shared_ptr<MarletEngine::Material> _material;
    int32_t _sizePropertyId = 0;
    float _currentSize = 0.0f;
    float _speed = 2.0f;
    std::shared_ptr<Norq::Game::MicroCoroutine> _microCoroutine;
    System::Action<> _onSizeAnimationEnd;
    Norq::InjectProvider _serviceProvider;
    std::shared_ptr<MarletEngine::Routine> sizeRoutine_;
};

}  // namespace Main
