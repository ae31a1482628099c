#pragma once
// Audio clips: a named sound of a length in seconds. Nothing is decoded here; the
// headless mixer only needs the length. In content a clip is an asset whose payload is
// a JSON record, {"length": 1.5}; its name is the asset's file name.

#include <memory>
#include <string>

#include "platform/engine/scene_object.h"

namespace MarletEngine {

class AudioClip final : public Object {
    NORQ_OBJECT(AudioClip)
public:
    // A negative or non-finite length is an argument-out-of-range error.
    AudioClip(std::string name, float length);
    ~AudioClip() override;
    static std::shared_ptr<AudioClip> Create(std::string name, float length) {
        return std::make_shared<AudioClip>(std::move(name), length);
    }

    // Seconds.
    float Length() const { return length_; }

private:
    float length_;
};

}  // namespace MarletEngine
