#pragma once
// The headless mixer: moves every playing audio source on once a frame (in a host frame
// pump, "AudioMixer", registered by the first source that plays after each host
// reset) by the unscaled frame time times its pitch. A source that does not loop stops
// at its clip's end; a looping one wraps around.
//
// For tests it keeps, while recording, a log of what sources did (play, pause, stop,
// and volume changes of a playing or paused source) with the frame number, and gives a
// snapshot of the playing sources. Recording is off by default and after each host
// reset. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace MarletEngine {
class AudioSource;
}

namespace Norq::Platform {

enum class AudioEventKind : int32_t { Play, Pause, Stop, Volume };
std::string ToText(AudioEventKind kind);

struct AudioEvent {
    int32_t frame = 0;
    AudioEventKind kind = AudioEventKind::Play;
    std::string object;  // the source's scene object
    std::string clip;    // "" without one
    float volume = 0.0f;
    // "12 play Voice0 hit 0.5".
    std::string ToString() const;
};

struct AudioSourceSnapshot {
    std::string object;
    std::string clip;
    float volume = 0.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool loop = false;
    float spatialBlend = 0.0f;
    MarletEngine::Vector3 position;
    float time = 0.0f;
};

class HeadlessMixer {
public:
    static void SetRecording(bool on);
    static bool Recording();
    static const std::vector<AudioEvent>& Events();
    // The events' texts, optionally only those of one object.
    static std::vector<std::string> EventTexts(const std::string& object = {});
    static void ClearEvents();

    // The playing sources, in the order they started.
    static std::vector<AudioSourceSnapshot> Snapshot();
    static int32_t PlayingCount();

private:
    friend class MarletEngine::AudioSource;
    static void Started(MarletEngine::AudioSource& source);
    static void Record(const MarletEngine::AudioSource& source, AudioEventKind kind);
    static void Pump();
};

}  // namespace Norq::Platform
