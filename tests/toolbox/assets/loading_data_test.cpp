/*
 * Checks how LoadingData turns a byte count into megabytes and how it prints itself.
 */
#include "toolbox/assets/loading_data.h"

#include <gtest/gtest.h>

namespace Norq::Game {
namespace {

TEST(LoadingDataTest, DownloadSizeToMbInSinglePrecision) {
    struct Case {
        int64_t bytes;
        float mb;
    };
    // The divisor is 1048576, so 3670016 bytes give 3.5. These quotients are exact in binary,
    // which allows EXPECT_EQ on floats.
    for (const Case& c : {Case{0, 0.0f}, Case{1048576, 1.0f}, Case{3670016, 3.5f}, Case{524288, 0.5f}}) {
        EXPECT_EQ((LoadingData{0, c.bytes, false}.downloadSizeToMb()), c.mb) << c.bytes;
    }
}

TEST(LoadingDataTest, ToStringFillsSizeProgressAndDoneFlag) {
    // Size has two decimals, while progress is printed without padding.
    EXPECT_EQ((LoadingData{0.5, 1048576, false}.ToString()), "Size = 1.00mb , 进度 = 0.5 , 是否完成 False");
    EXPECT_EQ((LoadingData{1, 0, true}.ToString()), "Size = 0.00mb , 进度 = 1 , 是否完成 True");
    EXPECT_EQ((LoadingData{0.125, 3670016, false}.ToString()), "Size = 3.50mb , 进度 = 0.125 , 是否完成 False");
}

}  // namespace
}  // namespace Norq::Game
