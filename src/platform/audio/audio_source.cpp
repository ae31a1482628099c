/*
 * Holds the playback state of one source: stopped, playing or paused, with a position in seconds.
 * Play and UnPause put the source on the mixer's list through Started, and the mixer then calls
 * Advance once a frame until the source leaves the playing state. State changes are reported
 * through Record after they are made.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/headless_mixer.h"
#include "platform/core/format.h"
#include "platform/engine/field_table.h"
#include "platform/log/engine_log.h"

namespace MarletEngine {

using Norq::Platform::AudioEventKind;
using Norq::Platform::HeadlessMixer;

namespace {
// NaN becomes 0 because a NaN kept in volume_ would never equal itself, and SetVolume's no-change
// test could not work.
float Clamp01OrZero(float v) { return std::isnan(v) ? 0.0f : Mathf::Clamp01(v); }
}  // namespace

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    // Stopping comes before the swap, so the stop event still carries the old clip's name. Setting
    // the same clip again returns above and does not interrupt playback.
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    const float v = Clamp01OrZero(volume);
    // Compared after clamping: setting 1.5 on a source already at 1 records nothing.
    if (v == volume_) return;
    volume_ = v;
    if (state_ != State::Stopped) HeadlessMixer::Record(*this, AudioEventKind::Volume);
}

void AudioSource::SetPitch(float pitch) { pitch_ = std::isfinite(pitch) ? pitch : 1.0f; }
void AudioSource::SetSpatialBlend(float blend) { spatialBlend_ = Clamp01OrZero(blend); }
void AudioSource::SetPriority(int32_t priority) { priority_ = std::clamp(priority, 0, 256); }

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Norq::Platform::EngineLog::LogWarning("Can not play a disabled audio source");
        return;
    }
    if (!clip_) return;
    // Only a paused source keeps its position; calling Play on a playing one restarts it from 0.
    if (state_ != State::Paused) time_ = 0.0f;
    state_ = State::Playing;
    HeadlessMixer::Started(*this);
    HeadlessMixer::Record(*this, AudioEventKind::Play);
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    state_ = State::Paused;
    HeadlessMixer::Record(*this, AudioEventKind::Pause);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    HeadlessMixer::Started(*this);
    HeadlessMixer::Record(*this, AudioEventKind::Play);
}

void AudioSource::Stop() {
    // Keeps the log free of repeated stop events, since OnDisable and OnDestroy both call this
    // whatever the state.
    if (state_ == State::Stopped) return;
    Halt();
    HeadlessMixer::Record(*this, AudioEventKind::Stop);
}

// Stops without recording. Advance uses it at the clip's end, where the mixer's Pump records the
// stop itself.
void AudioSource::Halt() {
    state_ = State::Stopped;
    time_ = 0.0f;
}

void AudioSource::SetTime(float seconds) {
    const float length = clip_ ? clip_->Length() : 0.0f;
    // Without a clip the range is 0 to 0, so the position stays 0.
    time_ = std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, length);
}

bool AudioSource::Advance(float unscaledSeconds) {
    const float length = clip_ ? clip_->Length() : 0.0f;
    time_ += unscaledSeconds * pitch_;
    if (time_ >= 0.0f && time_ < length) return true;
    // A zero-length clip stops even when looping, as fmod by 0 would give NaN.
    if (loop_ && length > 0.0f) {
        time_ = std::fmod(time_, length);
        // fmod keeps the sign, which matters for negative pitch. With length 2, a position of 2.25
        // wraps to 0.25, and -0.25 wraps to 1.75.
        if (time_ < 0.0f) time_ += length;
        return true;
    }
    Halt();
    return false;
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

std::string AudioSource::DumpState() const {
    std::string s = "clip=" + (clip_ ? clip_->Name() : std::string("none")) + " volume=" + System::ToText(volume_);
    if (state_ == State::Playing) s += " playing";
    if (state_ == State::Paused) s += " paused";
    return s;
}

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::AudioSource) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(MarletEngine::AudioSource) {
    using A = MarletEngine::AudioSource;
    f.Property("clip", &A::Clip, &A::SetClip)
        .Property("volume", &A::Volume, &A::SetVolume)
        .Property("pitch", &A::Pitch, &A::SetPitch)
        .Property("loop", &A::Loop, &A::SetLoop)
        .Property("mute", &A::Mute, &A::SetMute)
        .Property("spatialBlend", &A::SpatialBlend, &A::SetSpatialBlend)
        .Property("priority", &A::Priority, &A::SetPriority);
}
