#pragma once
// Log lines without colours and time stamps, for comparing the start-up's lines in order:
// "[Info 主工程] => 需要下载游戏资源 0", "[DataPoint  Game_Start_Update] => Null", "Complete".

#include <cctype>
#include <string>
#include <vector>

#include "platform/log/engine_log.h"

namespace Norq::Testing {

inline std::string PlainLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const std::string_view rest = std::string_view(text).substr(i);
        const bool colour = rest.starts_with("<color") || rest.starts_with("</color");
        const bool stamp = rest.size() > 1 && rest[0] == '[' && std::isdigit(static_cast<unsigned char>(rest[1]));
        if (colour || stamp) {
            const size_t end = rest.find(colour ? '>' : ']');
            if (end != std::string_view::npos) {
                i += end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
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
