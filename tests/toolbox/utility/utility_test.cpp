/*
 * Checks the quicksort through its key-function, ISort and IUiSort forms, and the helper that
 * moves one sibling behind another. The sort tests wrap plain float or int keys, sort them, and
 * compare the outcome with std::sort or a fixed list. In the IUiSort form the sort also writes the
 * sibling indices of the transforms, so those tests build a small scene under a frame driver and
 * read the indices back. The later tests feed keys with no usable order, and sorted input on a
 * small thread stack, where what matters is that the sort ends.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/frame_driver.h"
#include "toolbox/utility/hierarchy_helper.h"
#include "toolbox/utility/sort_helper.h"

using namespace Norq::Game;
using MarletEngine::SceneObject;
using MarletEngine::Transform;

namespace {

struct Keyed : public ISort {
    float key;
    // Mutable because Value() is const; the count shows a test how often the sort asked for the
    // key.
    mutable int reads = 0;
    explicit Keyed(float k) : key(k) {}
    float Value() const override {
        ++reads;
        return key;
    }
};

// The property shares its type's name, as in C#: implementers qualify the type.
struct UiKeyed : public IUiSort {
    float key;
    std::shared_ptr<MarletEngine::Transform> t;
    UiKeyed(float k, std::shared_ptr<MarletEngine::Transform> tr) : key(k), t(std::move(tr)) {}
    float Value() const override { return key; }
    std::shared_ptr<MarletEngine::Transform> Transform() const override { return t; }
};

// Reads the field rather than Value(), so collecting the result leaves the read counts as they
// are.
std::vector<float> Keys(const std::vector<std::shared_ptr<Keyed>>& v) {
    std::vector<float> out;
    for (const auto& e : v) out.push_back(e->key);
    return out;
}

TEST(SortHelper, SortsByKeyInPlace) {
    struct Case {
        std::vector<float> in;
    };
    // The cases cover an empty list, a single element, repeats and a negative key; {5, 5, 1, 5, 0}
    // must become {0, 1, 5, 5, 5}.
    for (const auto& c : {Case{{}}, Case{{1}}, Case{{3, 1, 2}}, Case{{5, 5, 1, 5, 0}}, Case{{-1, 9, 3, 3, 7, 2, 8}}}) {
        std::vector<std::shared_ptr<Keyed>> v;
        for (float k : c.in) v.push_back(std::make_shared<Keyed>(k));
        SortHelper::QuickSort(v);
        auto expected = c.in;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Keys(v), expected);
    }
}

TEST(SortHelper, ReadsTheKeyAtEveryComparison) {
    std::vector<std::shared_ptr<Keyed>> v;
    for (float k : {3.0f, 1.0f, 2.0f}) v.push_back(std::make_shared<Keyed>(k));
    SortHelper::QuickSort(v);
    int reads = 0;
    for (const auto& e : v) reads += e->reads;
    // Reading each of the three keys once and keeping them would give exactly 3 reads, so a higher
    // total shows that keys are read again while comparing.
    EXPECT_GT(reads, 3);
    // The key function form sorts plain values.
    std::vector<int> plain = {4, -2, 9, 0};
    // Negating the key turns the ascending sort into a descending one: 4, -2, 9, 0 have the keys
    // -4, 2, -9, 0, so 9 comes first and -2 last.
    SortHelper::QuickSort(plain, [](const int& x) { return static_cast<float>(-x); });
    EXPECT_EQ(plain, (std::vector<int>{9, 4, 0, -2}));
    // The same sort must also accept a System::Func, here one taking its argument by value. It
    // starts from the descending list left above and has to reverse it.
    System::Func<float, int> byValue([](int x) { return static_cast<float>(x); });
    SortHelper::QuickSort(plain, byValue);
    EXPECT_EQ(plain, (std::vector<int>{-2, 0, 4, 9}));
}

TEST(SortHelper, UiSortSetsSiblingIndices) {
    // Declared first, so it is destroyed after the transforms and items made below.
    Norq::Platform::VirtualFrameDriver driver;
    auto parent = SceneObject::Create("parent")->GetTransform();
    std::vector<std::shared_ptr<IUiSort>> items;
    for (float k : {3.0f, 1.0f, 2.0f}) {
        std::string name(1, 'k');  // not "k" + ...: g++ 12 warns falsely (-Wrestrict) on that
        name += std::to_string(static_cast<int>(k));
        auto t = SceneObject::Create(name)->GetTransform();
        t->SetParent(parent);
        items.push_back(std::make_shared<UiKeyed>(k, t));
    }
    // The flag affects only the sibling order, not the list. With false the list ascends while the
    // siblings run backwards: key 1 gets index 2 and key 3 gets index 0.
    SortHelper::QuickSort(items, false);
    std::vector<float> keys;
    for (const auto& e : items) keys.push_back(e->Value());
    EXPECT_EQ(keys, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(items[0]->Transform()->GetSiblingIndex(), 2);
    EXPECT_EQ(items[1]->Transform()->GetSiblingIndex(), 1);
    EXPECT_EQ(items[2]->Transform()->GetSiblingIndex(), 0);
    // The list is already in order here, so this shows that sibling indices are rewritten even
    // when no element has to move: k3 was the first child, now k1 is.
    SortHelper::QuickSort(items, true);
    EXPECT_EQ(parent->GetChild(0)->Name(), "k1");
}

// NaN compares false both ways; the sort still ends, with every NaN key after every number.
TEST(SortHelper, NaNKeysSortAfterEveryNumberInEveryForm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> cases = {
        {1, 2, nan}, {nan, 1, 2}, {1, nan, 2}, {nan}, {nan, nan}, {nan, nan, nan},
        {2, nan, 2, nan, 1, 1}, {nan, -inf, inf, 0, nan, -0.0f}, {3, 3, 3, nan, 3},
        {nan, 5, 4, 3, 2, 1, nan, 0}, {-1, 9, nan, 3, 3, 7, 2, nan, 8, 2},
    };
    // Numbers ascending, then one NaN per NaN key.
    auto expect = [](std::vector<float> in) {
        // Counted before the erase below removes them. The erase must come before std::sort, whose
        // ordering requirement NaN breaks.
        auto nans = std::count_if(in.begin(), in.end(), [](float k) { return std::isnan(k); });
        std::erase_if(in, [](float k) { return std::isnan(k); });
        std::sort(in.begin(), in.end());
        return std::make_pair(in, nans);
    };
    auto check = [&](const std::vector<float>& in, std::vector<float> out, const char* form) {
        SCOPED_TRACE(::testing::Message() << form << " over " << ::testing::PrintToString(in));
        const auto [numbers, nans] = expect(in);
        // Stops this lambda on a size mismatch, since the loops below index the output by the
        // input's size.
        ASSERT_EQ(out.size(), in.size());
        // Float equality treats -0.0f and 0 as the same, so their order among themselves is left
        // open.
        for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(out[i], numbers[i]) << i;
        // NaN is unequal even to itself, so the tail is tested with isnan instead of against
        // expected values.
        for (size_t i = numbers.size(); i < out.size(); ++i) EXPECT_TRUE(std::isnan(out[i])) << i;
        EXPECT_EQ(static_cast<size_t>(nans), out.size() - numbers.size());
    };
    Norq::Platform::VirtualFrameDriver driver;
    for (const auto& in : cases) {
        // Every rotation puts each NaN in every position.
        for (size_t r = 0; r < in.size(); ++r) {
            std::vector<float> keys(in);
            // For {1, 2, nan} the rotations are {1, 2, nan}, {2, nan, 1} and {nan, 1, 2}.
            std::rotate(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(r), keys.end());

            std::vector<float> plain = keys;
            SortHelper::QuickSort(plain, [](const float& k) { return k; });
            check(keys, plain, "key function");

            std::vector<std::shared_ptr<Keyed>> sorts;
            for (float k : keys) sorts.push_back(std::make_shared<Keyed>(k));
            SortHelper::QuickSort(sorts);
            check(keys, Keys(sorts), "ISort");

            // A new parent for each rotation, so its children are just this round's transforms and
            // the indices start at 0.
            auto parent = SceneObject::Create("parent")->GetTransform();
            std::vector<std::shared_ptr<IUiSort>> ui;
            for (float k : keys) {
                auto t = SceneObject::Create("k")->GetTransform();
                t->SetParent(parent);
                ui.push_back(std::make_shared<UiKeyed>(k, t));
            }
            SortHelper::QuickSort(ui, true);
            std::vector<float> uiKeys;
            for (size_t i = 0; i < ui.size(); ++i) {
                uiKeys.push_back(ui[i]->Value());
                EXPECT_EQ(ui[i]->Transform()->GetSiblingIndex(), static_cast<int32_t>(i));
            }
            check(keys, uiKeys, "IUiSort");
        }
    }
}

// A key that changes between reads gives no order to keep, but the sort still ends.
TEST(SortHelper, AKeyThatChangesBetweenReadsStillEnds) {
    for (uint32_t period : {2u, 3u, 4u, 6u}) {
        for (uint32_t start = 0; start < period; ++start) {
            for (int n : {2, 3, 5, 8, 13, 64}) {
                std::vector<int> v(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i;
                uint32_t reads = start;  // low for the first half of each period, then high
                // The key ignores its element and depends only on the read count. With period 3
                // and start 0 the reads give 0, 1, 1, 0, 1, 1 and so on, so comparing the same
                // pair twice can give different answers.
                SortHelper::QuickSort(v, [&](const int&) { return reads++ % period < period / 2 ? 0.0f : 1.0f; });
                // The values were the distinct numbers 0 to n - 1, so after this sort any lost or
                // doubled element shows up as a mismatch with its index.
                std::sort(v.begin(), v.end());
                for (int i = 0; i < n; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], i);  // a permutation
            }
        }
    }
}

// Sorted input is the quicksort's worst case: 20,000 keys would recurse 20,000 deep.
TEST(SortHelper, SortedInputStaysShallowOnASmallStack) {
    // Carries the input and the verdict through pthread's single void pointer, because a lambda
    // converted to a plain function pointer can't capture.
    struct Job {
        std::vector<float> keys;
        bool sorted = false;
    } job;
    for (int i = 0; i < 20000; ++i) job.keys.push_back(static_cast<float>(i));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KiB shared by 20,000 nested calls would leave about 13 bytes for each, far less than a
    // stack frame needs, so recursion that deep would overflow.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      auto* j = static_cast<Job*>(p);
                      SortHelper::QuickSort(j->keys, [](const float& k) { return k; });
                      j->sorted = std::is_sorted(j->keys.begin(), j->keys.end());
                      return nullptr;
                  },
                  &job),
              0);
    // The job lives on this test's stack and the worker writes to it, so the join has to come
    // before the result is read.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(job.sorted);
}

TEST(HierarchyHelper, MovesFrontBehindBackOnlyWhenItComesFirst) {
    Norq::Platform::VirtualFrameDriver driver;
    auto parent = SceneObject::Create("parent")->GetTransform();
    std::vector<std::shared_ptr<Transform>> t;
    for (const char* n : {"a", "b", "c"}) {
        t.push_back(SceneObject::Create(n)->GetTransform());
        t.back()->SetParent(parent);
    }
    // From a, b, c the order becomes b, c, a: the moved item lands directly behind the other,
    // which slides down by one.
    HierarchyHelper::ChangeHierarchy(t[0], t[2]);
    EXPECT_EQ(t[0]->GetSiblingIndex(), 2);
    EXPECT_EQ(t[2]->GetSiblingIndex(), 1);
    HierarchyHelper::ChangeHierarchy(t[0], t[1]);  // already after it
    EXPECT_EQ(t[0]->GetSiblingIndex(), 2);
    // A null first argument must leave the order alone, so b keeps index 0.
    HierarchyHelper::ChangeHierarchy(nullptr, t[1]);
    EXPECT_EQ(t[1]->GetSiblingIndex(), 0);
}

}  // namespace
