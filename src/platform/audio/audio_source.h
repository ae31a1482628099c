#pragma once
// The engine's sound emitter: a component that plays one clip with a volume, pitch,
// loop, mute, spatial blend and priority. The headless mixer (headless_mixer.h)
// advances playing sources every frame; nothing is heard.
//
//   Play()     from the start, or from where it was when paused;
//   Pause()    keeps the position; Play() or UnPause() goes on from it;
//   Stop()     back to the start.
// A source plays only while it is enabled and active in the hierarchy (a warning
// otherwise), and only with a clip; disabling or destroying it stops it. Setting
// another clip stops it too. Copied with its object by Object::Instantiate (the
// clip is shared).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/engine/script_component.h"

namespace Norq::Platform {
class HeadlessMixer;
}

namespace MarletEngine {

class AudioSource final : public Component {
    NORQ_OBJECT(AudioSource)
public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip);
    // 0 to 1 (clamped).
    float Volume() const { return volume_; }
    void SetVolume(float volume);
    // Playback speed (1 normal).
    float Pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool Mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    // 0 flat (2D) to 1 fully placed in space (clamped).
    float SpatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend);
    // 0 most important to 256 least (clamped); 128 by default.
    int32_t Priority() const { return priority_; }
    void SetPriority(int32_t priority);

    void Play();
    void Pause();
    void UnPause();
    void Stop();
    bool IsPlaying() const { return state_ == State::Playing; }
    bool IsPaused() const { return state_ == State::Paused; }
    // Seconds into the clip.
    float Time() const { return time_; }
    // Clamped to the clip.
    void SetTime(float seconds);

    std::string DumpState() const override;

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Norq::Platform::HeadlessMixer;
    enum class State : uint8_t { Stopped, Playing, Paused };
    // The mixer's step: false when the source stopped at its clip's end.
    bool Advance(float unscaledSeconds);
    void Halt();

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float spatialBlend_ = 0.0f;
    float time_ = 0.0f;
    int32_t priority_ = 128;
    bool loop_ = false;
    bool mute_ = false;
    State state_ = State::Stopped;
};

}  // namespace MarletEngine
