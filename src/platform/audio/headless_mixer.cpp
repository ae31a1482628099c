/*
 * Advances the playing sources each frame and logs their events for tests. AudioSource calls
 * Started and Record, Pump moves the listed sources on, and Snapshot and PlayingCount read the
 * same list. A source that pauses or stops is not unlisted at once: readers skip it through
 * IsLive, and the next Started or Pump drops its entry.
 */
#include "platform/audio/headless_mixer.h"

#include <memory>

#include "platform/audio/audio_source.h"
#include "platform/core/format.h"
#include "platform/engine/host.h"
#include "platform/engine/host_internal.h"
#include "platform/engine/time.h"

namespace Norq::Platform {

using MarletEngine::AudioSource;

namespace {

struct MixerState {
    // Weak references, so being listed does not keep a source in memory.
    std::vector<std::weak_ptr<AudioSource>> playing;  // start order
    std::vector<AudioEvent> events;
    bool recording = false;
    FrameHook pump;  // registered by the first source that plays after each host reset
};

MixerState& M() {
    // Created on first use and never deleted, so it can be reached during static initialisation
    // and destruction alike.
    static auto* m = new MixerState;
    return *m;
}

void OnHostReset() {
    auto& m = M();
    m.playing.clear();
    m.events.clear();
    m.recording = false;
    // Started tests this handle, so releasing it lets the next source that plays register the pump
    // again.
    m.pump.Release();
}
[[maybe_unused]] const bool registered = (detail::AddResetHook(&OnHostReset), true);

// A paused source does not count as live, which is why UnPause has to call Started again.
bool IsLive(const std::shared_ptr<AudioSource>& s) { return MarletEngine::Alive(s) && s->IsPlaying(); }

}  // namespace

std::string ToText(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play: return "play";
        case AudioEventKind::Pause: return "pause";
        case AudioEventKind::Stop: return "stop";
        case AudioEventKind::Volume: return "volume";
    }
    // Reached only for a value outside the enum, which is written as its number.
    return System::ToText(static_cast<int32_t>(kind));
}

std::string AudioEvent::ToString() const {
    return System::ToText(frame) + " " + ToText(kind) + " " + object + " " + clip + " " + System::ToText(volume);
}

void HeadlessMixer::SetRecording(bool on) { M().recording = on; }
bool HeadlessMixer::Recording() { return M().recording; }
const std::vector<AudioEvent>& HeadlessMixer::Events() { return M().events; }
void HeadlessMixer::ClearEvents() { M().events.clear(); }

std::vector<std::string> HeadlessMixer::EventTexts(const std::string& object) {
    std::vector<std::string> out;
    for (const auto& e : M().events) {
        if (object.empty() || e.object == object) out.push_back(e.ToString());
    }
    return out;
}

std::vector<AudioSourceSnapshot> HeadlessMixer::Snapshot() {
    std::vector<AudioSourceSnapshot> out;
    for (const auto& w : M().playing) {
        auto s = w.lock();
        if (!IsLive(s)) continue;
        AudioSourceSnapshot snap;
        snap.object = s->Name();
        snap.clip = s->Clip() ? s->Clip()->Name() : std::string();
        snap.volume = s->Volume();
        snap.pitch = s->Pitch();
        snap.mute = s->Mute();
        snap.loop = s->Loop();
        snap.spatialBlend = s->SpatialBlend();
        if (auto t = s->GetTransform()) snap.position = t->Position();
        snap.time = s->Time();
        out.push_back(std::move(snap));
    }
    return out;
}

int32_t HeadlessMixer::PlayingCount() {
    int32_t n = 0;
    for (const auto& w : M().playing) n += IsLive(w.lock()) ? 1 : 0;
    return n;
}

void HeadlessMixer::Started(AudioSource& source) {
    auto& m = M();
    // The source's own old entry goes too, as a second one would advance it twice a frame. If A
    // and B play and A is played again, the order becomes B, A.
    std::erase_if(m.playing, [&](const std::weak_ptr<AudioSource>& w) {
        auto s = w.lock();
        return !IsLive(s) || s.get() == &source;
    });
    m.playing.push_back(System::SharedFrom(&source));
    if (!m.pump) m.pump = EngineHost::AddFramePump("AudioMixer", &HeadlessMixer::Pump);
}

void HeadlessMixer::Record(const AudioSource& source, AudioEventKind kind) {
    auto& m = M();
    if (!m.recording) return;
    // Names and volume are copied as they are now, so an event stays readable after its source is
    // gone or changed.
    m.events.push_back({MarletEngine::Time::FrameCount(), kind, source.Name(),
                        source.Clip() ? source.Clip()->Name() : std::string(), source.Volume()});
}

void HeadlessMixer::Pump() {
    auto& m = M();
    const float dt = MarletEngine::Time::UnscaledDeltaTime();
    // Nothing here calls out, so the list is walked in place.
    size_t kept = 0;
    // Compacts the list while walking it: kept never passes i, so no unread entry is overwritten.
    // If the second of three sources ends, the third moves to index 1 and the list shrinks to 2,
    // still in start order.
    for (size_t i = 0; i < m.playing.size(); ++i) {
        auto s = m.playing[i].lock();
        if (!IsLive(s)) continue;
        if (!s->Advance(dt)) {
            // Advance has already halted the source but logs nothing, so the stop at the clip's
            // end is recorded here.
            Record(*s, AudioEventKind::Stop);
            continue;
        }
        m.playing[kept++] = m.playing[i];
    }
    m.playing.resize(kept);
}

}  // namespace Norq::Platform
