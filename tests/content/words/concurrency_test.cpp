/*
 * Runs the word detector from several tasks at once to check that a reader sees a word list whole
 * or not at all, and that parallel Inits lose nothing. The list is static state shared by the
 * tests, so the fixture resets it before and after a test. Tasks that call Init work on their own
 * copy of the words, since Init changes the strings it is given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/words/illegal_word_detection.h"
#include "content/words/word_helper.h"
#include "platform/core/exceptions.h"
#include "platform/core/task.h"
#include "platform/core/text.h"

using Main::WordHelper;
using System::Threading::Tasks::Task;

namespace {

class DetectorThreads : public ::testing::Test {
protected:
    void SetUp() override { IllegalWordDetection::ResetForTests(); }
    void TearDown() override { IllegalWordDetection::ResetForTests(); }

    // `count` distinct words of two CJK units, from `first` on.
    static std::vector<std::string> Batch(char16_t first, int count) {
        std::vector<std::string> words;
        for (int i = 0; i < count; ++i) {
            // Steps by two, so no unit occurs in two words of a batch: word 0 is U+4E00 U+4E01,
            // word 1 is U+4E02 U+4E03. A hit can therefore come from one word only.
            const auto a = static_cast<char16_t>(first + 2 * i);
            words.push_back(System::Text::ToUtf8(std::u16string{a, static_cast<char16_t>(a + 1)}));
        }
        return words;
    }
};

TEST_F(DetectorThreads, AJobSeesAllOfAnInitsWordsOrNone) {
    std::vector<std::string> seed = {"种子"};
    // A first list must exist, or the jobs would get an exception instead of an empty result. The
    // seed word does not occur in the text.
    IllegalWordDetection::Init(seed);
    const std::vector<std::string> batch = Batch(u'一', 3000);
    // Words from the start, the middle and the end of the batch.
    std::string text;
    for (int i : {0, 1, 1500, 2998, 2999}) text += batch[i] + "好";
    constexpr size_t kWords = 5;

    Task<> init = Task<>::Run([words = batch]() mutable { IllegalWordDetection::Init(words); });
    std::vector<Task<bool>> jobs;
    for (int j = 0; j < 8; ++j) {
        jobs.push_back(Task<bool>::Run([text, init] {
            // Runs until the new list shows; every view before that holds none of it.
            for (;;) {
                // Has to be read before the scan. The other way round, a scan could find nothing,
                // Init could finish just then, and the job would report a failure that never
                // happened.
                const bool published = init.IsCompleted();
                const size_t found = IllegalWordDetection::DetectIllegalWords(text).size();
                if (found == kWords) return true;
                // Any count between 0 and 5 means a half-visible list; 0 is wrong as well once
                // Init had finished before the scan.
                if (found != 0 || published) return false;
            }
        }));
    }
    init.Wait();
    for (auto& job : jobs) EXPECT_TRUE(job.Result());
}

TEST_F(DetectorThreads, AJobDuringTheFirstInitFailsBeforeItOrSeesAllOfIt) {
    const std::vector<std::string> batch = Batch(u'一', 3000);
    std::string text;
    for (int i : {0, 1500, 2999}) text += batch[i] + "好";
    constexpr size_t kWords = 3;

    Task<> init = Task<>::Run([words = batch]() mutable { IllegalWordDetection::Init(words); });
    std::vector<Task<bool>> jobs;
    for (int j = 0; j < 8; ++j) {
        // No seed this time, so a scan throws until the first list is there. The first scan that
        // does not throw must already find all three words.
        jobs.push_back(Task<bool>::Run([text, init] {
            for (;;) {
                const bool published = init.IsCompleted();
                try {
                    return IllegalWordDetection::DetectIllegalWords(text).size() == kWords;
                } catch (const System::InvalidOperationException&) {
                    if (published) return false;  // built, yet not found
                }
            }
        }));
    }
    init.Wait();
    for (auto& job : jobs) EXPECT_TRUE(job.Result());
}

TEST_F(DetectorThreads, InitsOnTwoWorkersBothCount) {
    const std::vector<std::string> a = Batch(u'一', 500);
    // Starts at U+55D1, beyond the first batch's last unit U+51E7, so the lists share nothing. If
    // both Inits extended the same old list and the later replaced the earlier, one batch would be
    // missing below.
    const std::vector<std::string> b = Batch(u'丁' + 2000, 500);
    Task<> first = Task<>::Run([words = a]() mutable { IllegalWordDetection::Init(words); });
    Task<> second = Task<>::Run([words = b]() mutable { IllegalWordDetection::Init(words); });
    first.Wait();
    second.Wait();
    for (const auto* list : {&a, &b}) {
        for (const std::string& word : *list) ASSERT_TRUE(WordHelper::ContentSync(word)) << word;
    }
}

TEST_F(DetectorThreads, JobsRunSideBySide) {
    std::vector<std::string> words = {"坏蛋", "傻瓜"};
    IllegalWordDetection::Init(words);
    const std::string texts[] = {"你好", "大坏蛋", "傻 瓜们", "", "好人好事"};
    std::vector<Task<bool>> checks;
    std::vector<Task<std::string>> masks;
    for (int round = 0; round < 4; ++round) {
        for (const std::string& text : texts) {
            checks.push_back(WordHelper::ContentAsync(text));
            masks.push_back(WordHelper::ReplaceAsync(text));
        }
    }
    for (size_t i = 0; i < checks.size(); ++i) {
        // Results lie in the order of starting, five texts per round, so i % 5 gives back the
        // text.
        const std::string& text = texts[i % std::size(texts)];
        EXPECT_EQ(checks[i].Result(), WordHelper::ContentSync(text)) << text;
        EXPECT_EQ(masks[i].Result(), WordHelper::ReplaceSync(text)) << text;
    }
    // Index 2 is "傻 瓜们" of the first round: the blank inside the word is masked too, which makes
    // three marks.
    EXPECT_EQ(masks[2].Result(), "***们");
}

}  // namespace
