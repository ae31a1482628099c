/*
 * Checks the order in which the pool works: Add first calls the listeners, then appends the entry
 * to the list. The tests watch this from inside a listener, by reading or clearing the list while
 * Add is still running. List and listeners are static, so the fixture empties both after each
 * test.
 */
#include "toolbox/touch/event_pool.h"

#include "toolbox/touch/scene_object_touch_event.h"

#include <gtest/gtest.h>

#include <vector>

namespace Norq::Game {
namespace {

// A component attached to no object: the pool only keeps and compares pointers.
EventPool::TouchEventPtr StandIn(std::vector<EventPool::TouchEventPtr>& keep) {
    // The vector holds a reference of its own, so an entry stays alive after the pool drops it.
    keep.push_back(std::make_shared<SceneObjectTouchEvent>());
    return keep.back();
}

class EventPoolTest : public ::testing::Test {
protected:
    void TearDown() override {
        EventPool::Clear();
        // Listeners capture locals of the test body by reference, so one left here would be called
        // with dangling references by a later Add.
        EventPool::OnTouchEvent() = nullptr;
    }
    std::vector<EventPool::TouchEventPtr> tokens;
};

TEST_F(EventPoolTest, AnnouncesBeforeListing) {
    auto first = StandIn(tokens);
    auto second = StandIn(tokens);
    std::vector<size_t> listedWhenAnnounced;
    EventPool::OnTouchEvent() += System::Action<const EventPool::TouchEventPtr&>(
        [&](const EventPool::TouchEventPtr&) { listedWhenAnnounced.push_back(EventPool::GetTouchEvents().size()); });

    EventPool::Add(first);
    EventPool::Add(second);
    // The first call sees an empty list and the second sees one entry, so neither announced
    // component was listed yet.
    EXPECT_EQ(listedWhenAnnounced, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(EventPool::GetTouchEvents(), (std::vector<EventPool::TouchEventPtr>{first, second}));
}

TEST_F(EventPoolTest, WithoutListenersStillLists) {
    auto one = StandIn(tokens);
    EventPool::Add(one);
    EventPool::Add(one);  // no duplicate check
    EXPECT_EQ(EventPool::GetTouchEvents().size(), 2u);
}

TEST_F(EventPoolTest, ClearEmptiesTheListAndKeepsListeners) {
    int announced = 0;
    EventPool::OnTouchEvent() += System::Action<const EventPool::TouchEventPtr&>([&](const auto&) { ++announced; });
    EventPool::Add(StandIn(tokens));
    EventPool::Clear();
    EXPECT_TRUE(EventPool::GetTouchEvents().empty());
    EventPool::Add(StandIn(tokens));
    // One call from before Clear and one from after it: clearing drops entries, not listeners.
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(EventPool::GetTouchEvents().size(), 1u);
}

TEST_F(EventPoolTest, ListenerThatClearsTheListStillSeesTheNewEntryListed) {
    EventPool::Add(StandIn(tokens));
    EventPool::OnTouchEvent() += System::Action<const EventPool::TouchEventPtr&>([](const auto&) { EventPool::Clear(); });
    auto added = StandIn(tokens);
    // The listener removes the earlier entry during the announcement, and the append that follows
    // leaves exactly this one.
    EventPool::Add(added);
    EXPECT_EQ(EventPool::GetTouchEvents(), std::vector<EventPool::TouchEventPtr>{added});
}

}  // namespace
}  // namespace Norq::Game
