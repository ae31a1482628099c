#pragma once
// One load report, as the loader helper hands it to a loading panel every frame, and
// the loader helper's modes.

#include <cstdint>
#include <string>

namespace Norq::Game {

struct LoadingData {
    // 0 to 1.
    double progressValue = 0;
    // Bytes: the total download size in a download's progress reports, 0 otherwise.
    int64_t size = 0;
    // Set only in the last report of a routine.
    bool isComplete = false;

    // `size` in megabytes, in single precision throughout.
    float downloadSizeToMb() const {
        return static_cast<float>(size) * 0.0009765625f * 0.0009765625f;
    }
    // "Size = 1.00mb , 进度 = 0.5 , 是否完成 False"
    std::string ToString() const;
};

enum class LoaderType : int32_t {
    Loader = 0,    // progress is the operations' completion
    Download = 1,  // progress is the operations' download status
    DownloadAndLoader = 2,
};
std::string ToText(LoaderType type);

}  // namespace Norq::Game
