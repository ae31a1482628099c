/*
 * Turns a load report and a loader mode into text; a mode outside the enum falls past the switch
 * and is given as its number instead.
 */
#include "toolbox/assets/loading_data.h"

#include "platform/core/format.h"

namespace Norq::Game {

std::string LoadingData::ToString() const {
    return System::Format("Size = {0:0.00}mb , 进度 = {1} , 是否完成 {2}", downloadSizeToMb(), progressValue, isComplete);
}

std::string ToText(LoaderType type) {
    switch (type) {
        case LoaderType::Loader: return "Loader";
        case LoaderType::Download: return "Download";
        case LoaderType::DownloadAndLoader: return "DownloadAndLoader";
    }
    return System::ToText(static_cast<int32_t>(type));
}

}  // namespace Norq::Game
