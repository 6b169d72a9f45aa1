/*
 * Checks what a broadcast does when its listeners change while an event is being told. Callbacks
 * end another listener, end themselves or start a new one, and each test then compares what was
 * heard.
 */
#include "base/broadcast.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {
namespace {

using Subscription = Broadcast<int>::Subscription;

TEST(Broadcast, ListenerEndedByAnEarlierListenerIsNotTold) {
    Broadcast<int> broadcast;
    std::vector<int> heard;
    auto later = std::make_unique<std::vector<int>>();
    std::optional<Subscription> laterSubscription;
    const Subscription first = broadcast.listen([&](int) {
        // Ends the second listener and frees the vector it writes to, so telling it afterwards
        // would go through a null pointer.
        laterSubscription.reset();
        later.reset();
    });
    laterSubscription = broadcast.listen([&](int event) { later->push_back(event); });
    const Subscription last = broadcast.listen([&](int event) { heard.push_back(event); });

    broadcast.tell(7);

    EXPECT_EQ(later, nullptr);
    EXPECT_EQ(heard, std::vector<int>{7});
}

TEST(Broadcast, ListenerMayEndItsOwnSubscriptionWhileTold) {
    Broadcast<int> broadcast;
    int heard = 0;
    std::optional<Subscription> self;
    self = broadcast.listen([&](int event) {
        // The callback goes on using its captures after ending its own subscription; 2 rather than
        // 5 shows the second event missed it.
        self.reset();
        heard += event;
    });

    broadcast.tell(2);
    broadcast.tell(3);

    EXPECT_EQ(heard, 2);
}

TEST(Broadcast, ListenerStartedWhileToldHearsOnlyLaterEvents) {
    Broadcast<int> broadcast;
    std::vector<int> heard;
    std::optional<Subscription> started;
    const Subscription starter = broadcast.listen([&](int) {
        // Without this check, event 2 would replace the subscription during the telling.
        if (!started) {
            started = broadcast.listen([&](int event) { heard.push_back(event); });
        }
    });

    broadcast.tell(1);
    broadcast.tell(2);

    EXPECT_EQ(heard, std::vector<int>{2});
}

}  // namespace
}  // namespace orvanta
