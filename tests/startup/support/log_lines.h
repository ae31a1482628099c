#pragma once
// Log lines without colours and time stamps, for comparing the start-up's lines in order:
// "[Info 主工程] => 需要下载游戏资源 0", "[DataPoint  Game_Start_Update] => Null", "Complete".

#include <regex>
#include <string>
#include <vector>

#include "platform/log/engine_log.h"

namespace Norq::Testing {

inline std::string PlainLine(const std::string& text) {
    static const std::regex colour("</?color[^>]*>");
    static const std::regex stamp(R"(\[\d{4} -\d{2} -\d{2} [\d:]+\])");
    return std::regex_replace(std::regex_replace(text, colour, ""), stamp, "");
}

inline std::vector<std::string> PlainLines(const Platform::RecordingLogSink& sink) {
    std::vector<std::string> out;
    for (const auto& line : sink.Texts()) out.push_back(PlainLine(line));
    return out;
}

// The lines that contain any of the fragments, in order.
inline std::vector<std::string> LinesWith(const Platform::RecordingLogSink& sink,
                                          const std::vector<std::string>& fragments) {
    std::vector<std::string> out;
    for (const auto& line : PlainLines(sink)) {
        for (const auto& f : fragments) {
            if (line.find(f) != std::string::npos) {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

}  // namespace Norq::Testing
