/*
 * Checks how parameter changes reach registered listeners. A change is only noted when it is made;
 * a timer on the message thread later delivers it, which the tests bring about with
 * deliverNotifications. Between the two, repeats merge, listeners may come and go, and the state
 * manager itself may be destroyed. The last test feeds changes from a second thread while the
 * message thread is delivering.
 */
#include "tests/support/StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace
{
// A listener whose reaction each test supplies, used where the callback must throw, change the
// registry or destroy the state.
class CallbackListener : public ParameterListener
{
public:
    std::function<void(const juce::String&)> onChange;
    int calls = 0;
    void parameterChanged(const juce::String& name) override
    {
        // Counted before the callback runs, so a call still counts when the callback throws.
        ++calls;
        if (onChange)
            onChange(name);
    }
};

TEST(Notification, ArrivesOnTheMessageThreadOnlyAfterTheChangeReturns)
{
    StateRig rig;
    RecordingListener listener(*rig);
    rig->addListener(&listener);

    rig->setParameterValue(ParamIndex::MOD_LEVEL, 42.0f);
    // Still empty although the setter has returned: the listener is not called from inside the
    // change.
    EXPECT_TRUE(listener.calls.empty());
    deliverNotifications();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].first, "OP 2 Level");
    EXPECT_FLOAT_EQ(listener.calls[0].second, 42.0f);
    rig->removeListener(&listener);
}

// Seven changes become three calls. Cutoff keeps the place of its first change, ahead of Voice
// Count, but reports 14, the value it has when delivery happens.
TEST(Notification, ComesInOrderOfFirstChangeWithRepeatsMerged)
{
    StateRig rig;
    RecordingListener listener(*rig);
    rig->addListener(&listener);

    rig->setParameterValue(ParamIndex::CUTOFF, 10.0f);
    rig->setParameterValue(ParamIndex::VOICE_COUNT, 3.0f);
    rig->setParameterValue(ParamIndex::MOD_LEVEL, 30.0f);
    for (float v : {11.0f, 12.0f, 13.0f, 14.0f})
        rig->setParameterValue(ParamIndex::CUTOFF, v);
    deliverNotifications();

    EXPECT_EQ(listener.names(), (std::vector<juce::String>{"Cutoff", "Voice Count", "OP 2 Level"}));
    EXPECT_FLOAT_EQ(listener.calls[0].second, 14.0f); // the latest, not the first
    rig->removeListener(&listener);
}

// Two kinds of change stay silent: those to internal values, which are not host parameters, and
// those that set a value the parameter already has.
TEST(Notification, InternalValuesAndUnchangedValuesNotifyNobody)
{
    StateRig rig;
    RecordingListener listener(*rig);
    rig->addListener(&listener);
    rig->setParameterValue(ParamIndex::UI_SCALE, 1.5f);
    rig->setParameterValue(ParamIndex::PLUGIN_VERSION, 2.0f);
    rig->setParameterValue(ParamIndex::CUTOFF, 100.0f); // the default already
    deliverNotifications();
    EXPECT_TRUE(listener.calls.empty());
    rig->removeListener(&listener);
}

// Registering twice means two calls per change, yet a single removal drops both entries. The count
// therefore goes from 0 to 2 and stays at 2 after the second change.
TEST(Notification, RegistryCountsDuplicatesIgnoresNullAndRemovesAllCopies)
{
    StateRig rig;
    RecordingListener listener(*rig);
    rig->addListener(&listener);
    rig->addListener(&listener);
    rig->addListener(nullptr);

    rig->setParameterValue(ParamIndex::RESONANCE, 5.0f);
    deliverNotifications();
    EXPECT_EQ(listener.calls.size(), 2u);

    rig->removeListener(&listener);
    rig->setParameterValue(ParamIndex::RESONANCE, 6.0f);
    deliverNotifications();
    EXPECT_EQ(listener.calls.size(), 2u);
}

// The exception is contained per call. With two changed parameters, both the thrower, registered
// first, and the listener behind it are called twice; a catch around the whole round would leave
// the second at 0.
TEST(Notification, AThrowingListenerDoesNotStopTheOthers)
{
    StateRig rig;
    CallbackListener thrower;
    thrower.onChange = [](const juce::String&) { throw std::runtime_error("faulty control"); };
    RecordingListener after(*rig);
    rig->addListener(&thrower);
    rig->addListener(&after);

    rig->setParameterValue(ParamIndex::RESONANCE, 5.0f);
    rig->setParameterValue(ParamIndex::CUTOFF, 5.0f);
    deliverNotifications();
    EXPECT_EQ(thrower.calls, 2);
    EXPECT_EQ(after.calls.size(), 2u);
    rig->removeListener(&thrower);
    rig->removeListener(&after);
}

// Two parameters are pending, so one round makes two deliveries. Resonance calls only first, which
// removes itself and second and adds late; Cutoff then finds late alone. Iterating the live list
// without care would call second after its removal or skip entries.
TEST(Notification, ListenersMayRegisterAndUnregisterDuringDelivery)
{
    StateRig rig;
    CallbackListener first, second, late;
    // The first listener removes itself and the second (as a closing panel would) and adds another.
    first.onChange = [&](const juce::String&)
    {
        rig->removeListener(&first);
        rig->removeListener(&second);
        rig->addListener(&late);
    };
    rig->addListener(&first);
    rig->addListener(&second);

    rig->setParameterValue(ParamIndex::RESONANCE, 5.0f);
    rig->setParameterValue(ParamIndex::CUTOFF, 5.0f);
    deliverNotifications();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(late.calls, 1); // not for the delivery during which it joined, but for the next one

    // A separate round confirms that the registry changes made during delivery last beyond it.
    rig->setParameterValue(ParamIndex::RESONANCE, 6.0f);
    deliverNotifications();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(late.calls, 2);
    rig->removeListener(&late);
}

TEST(Notification, TheTimerRunsOnlyWhileSomebodyListens)
{
    StateRig rig;
    EXPECT_FALSE(rig->isNotificationTimerRunning());
    // Changes with nobody listening, on the message thread and on another, wake nothing.
    rig->setParameterValue(ParamIndex::CUTOFF, 10.0f);
    // Sets the parameter directly, as a host would, rather than through the state manager. The
    // join makes sure the change is complete before the timer is checked.
    std::thread([&] { rig->getParameter(ParamIndex::RESONANCE)->setValueNotifyingHost(0.3f); }).join();
    deliverNotifications();
    EXPECT_FALSE(rig->isNotificationTimerRunning());

    // They were made before the listener came and reach nobody.
    RecordingListener listener(*rig);
    rig->addListener(&listener);
    // Registration is what starts the timer, not the changes made earlier.
    EXPECT_TRUE(rig->isNotificationTimerRunning());
    deliverNotifications();
    EXPECT_TRUE(listener.calls.empty());

    // After the last listener leaves, one more round delivers what is pending (to nobody), then the timer stops.
    rig->setParameterValue(ParamIndex::MOD_LEVEL, 20.0f);
    rig->removeListener(&listener);
    // Removing the last listener does not stop the timer at once; the next round finds nobody
    // registered and stops it.
    EXPECT_TRUE(rig->isNotificationTimerRunning());
    deliverNotifications();
    EXPECT_FALSE(rig->isNotificationTimerRunning());
    EXPECT_TRUE(listener.calls.empty());

    // A listener that comes back hears what changes from then on, in order.
    rig->setParameterValue(ParamIndex::CUTOFF, 30.0f);
    rig->addListener(&listener);
    rig->setParameterValue(ParamIndex::VOICE_COUNT, 4.0f);
    rig->setParameterValue(ParamIndex::CUTOFF, 40.0f);
    deliverNotifications();
    // Cutoff changed to 30 before the listener returned. Had that change stayed pending, Cutoff
    // would have kept the earlier place and come first; its place comes from the change to 40
    // instead.
    EXPECT_EQ(listener.names(), (std::vector<juce::String>{"Voice Count", "Cutoff"}));
    rig->removeListener(&listener);
}

// The state is destroyed with a change pending and a listener still registered. The following
// round must neither call the listener nor touch the destroyed object.
TEST(Notification, PendingChangesDieWithTheStateManager)
{
    StateRig rig;
    CallbackListener listener;
    rig->addListener(&listener);
    rig->setParameterValue(ParamIndex::RESONANCE, 5.0f);
    rig.state.reset();
    deliverNotifications();
    EXPECT_EQ(listener.calls, 0);
}

TEST(Notification, AListenerMayEndTheInstanceDuringDelivery)
{
    StateRig rig;
    CallbackListener closer, after;
    // Destroys the state manager while its own delivery is on the call stack. After the callback
    // returns, delivery must notice this before it touches a member, the next listener or the next
    // parameter.
    closer.onChange = [&](const juce::String&) { rig.state.reset(); };
    rig->addListener(&closer);
    rig->addListener(&after);
    rig->setParameterValue(ParamIndex::RESONANCE, 5.0f);
    rig->setParameterValue(ParamIndex::CUTOFF, 5.0f);
    deliverNotifications();
    EXPECT_EQ(closer.calls, 1);
    // Neither listener is removed at the end, since the registry went with the state.
    EXPECT_EQ(after.calls, 0);
}

// Delivery runs concurrently with 60000 changes from another thread. How many calls arrive depends
// on timing, so only the last value per parameter and the validity of the names are checked.
TEST(Notification, AutomationFromAnotherThreadArrivesWithItsLatestValues)
{
    StateRig rig;
    RecordingListener listener(*rig);
    rig->addListener(&listener);

    const ParameterIndex automated[] = {ParamIndex::CUTOFF, ParamIndex::MOD_LEVEL, ParamIndex::DIST_AMOUNT};
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            // Host automation: straight onto the parameters, as a host's audio thread does.
            for (int step = 1; step <= 20000; ++step)
                for (auto index : automated)
                    rig->getParameter(index)->setValueNotifyingHost(static_cast<float>(step % 1000) / 1000.0f);
            // A known final value, which no later change overwrites: 0.25 normalised is 25 on
            // these 0 to 100 ranges.
            for (auto index : automated)
                rig->getParameter(index)->setValueNotifyingHost(0.25f);
            // Set last, so once the message thread sees it, the final values are in place.
            done = true;
        });
    // Pumping while the other thread still writes is what makes marking and delivering overlap.
    while (!done)
        pumpMessages(5);
    audio.join();
    // A change may have landed after the last pumped round, so one more round is needed to collect
    // it.
    deliverNotifications();

    ASSERT_FALSE(listener.calls.empty());
    for (auto index : automated)
    {
        const auto& name = PARAMETER_SPECS[index].name;
        // -1 lies outside the range, so a parameter that was never reported fails the check below
        // instead of passing by chance. The loop walks the calls in order and keeps the latest
        // match.
        float last = -1.0f;
        for (const auto& call : listener.calls)
            if (call.first == name)
                last = call.second;
        EXPECT_FLOAT_EQ(last, 25.0f) << name;
    }
    // Each reported name must belong to a real parameter, which a corrupted pending entry would
    // break.
    for (const auto& call : listener.calls)
        EXPECT_GE(indexOfName(call.first), 0);
    rig->removeListener(&listener);
}
} // namespace
