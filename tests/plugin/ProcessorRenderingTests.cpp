/*
 * Renders whole plug-in instances through processBlock, the way a host does. One test feeds two
 * instances the same random automation, notes and block sizes and compares their output bit by
 * bit, with only one of them set to plain rendering. The other counts pthread lock calls made
 * during processBlock and expects none. For that, the lock functions are defined here in place of
 * the library's; each adds to a shared counter if the calling thread has its flag up, then passes
 * the call on.
 */
#include "core/params/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "state/StateManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// Every lock the program takes through pthreads is counted while a thread has asked for it.
namespace
{
// Being per thread, the flag keeps locks taken by other threads out of the count while the test
// thread is being watched.
thread_local bool countLocks = false;
std::atomic<int> lockCount{0};

template <typename Function> Function* nextSymbol(const char* name)
{
    // RTLD_NEXT searches the libraries loaded after this one, so it finds the real function.
    // Calling it by its plain name would come straight back to the replacement and recurse.
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

void countLock()
{
    if (countLocks)
        lockCount.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static auto* const next = nextSymbol<int(pthread_mutex_t*)>("pthread_mutex_lock");
    countLock();
    return next(mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    // An attempt counts even when the mutex is busy and the call fails.
    static auto* const next = nextSymbol<int(pthread_mutex_t*)>("pthread_mutex_trylock");
    countLock();
    return next(mutex);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    static auto* const next = nextSymbol<int(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
    countLock();
    return next(lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    static auto* const next = nextSymbol<int(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
    countLock();
    return next(lock);
}

namespace
{
class ProcessorRendering : public ::testing::Test
{
protected:
    TemporaryUserFolder folder;

    // The noise state is copied as it stands at the time of the call, so both instances must still
    // be unused for their noise to run in step.
    static std::unique_ptr<PluginProcessor> makeProcessor(const PluginProcessor* seedsFrom)
    {
        auto p = std::make_unique<PluginProcessor>();
        // Every distortion unit in the process draws its own noise seed; give both instances the same.
        if (seedsFrom != nullptr)
            for (int unit = 0; unit < 2; ++unit)
                std::memcpy(p->engine.distortion[unit].noiseState, seedsFrom->engine.distortion[unit].noiseState,
                            sizeof p->engine.distortion[unit].noiseState);
        return p;
    }
};

// Two instances, one rendering the plain way: host automation, notes with silences between them, block
// sizes, sample rates and bus widths drawn from the seed, the same for both.
TEST_F(ProcessorRendering, ShortcutsGiveThePlainRenderingsBitsThroughTheHostInterface)
{
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE(seed);
        auto shortcut = makeProcessor(nullptr);
        auto plain = makeProcessor(shortcut.get());
        plain->engine.plainRendering = true;
        PluginProcessor* both[2] = {shortcut.get(), plain.get()};

        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const double rates[] = {44100.0, 48000.0, 96000.0};
        const double rate = rates[rng() % 3];
        const int channels = rng() % 4 == 0 ? 1 : 2;
        for (auto* p : both)
            p->prepareToPlay(rate, 1024);

        // Callers draw the random value before calling, so one draw serves both instances. Drawing
        // inside the loop would give them different settings.
        auto automate = [&](int index, float normalized)
        {
            for (auto* p : both)
            {
                auto* parameter = p->stateManager->getParameter(static_cast<ParameterIndex>(index));
                parameter->setValue(normalized);
                parameter->sendValueChangedMessageToListeners(normalized);
            }
        };
        for (int i = 0; i < NUM_PARAMETERS; ++i)
            if (PARAMETER_SPECS[i].isHostParameter && rng() % 2 == 0)
                automate(i, unit(rng));
        // Quick releases, so that silences come.
        for (int i : {ParamIndex::REL_CAR, ParamIndex::REL_MOD, ParamIndex::REL_SVF})
            automate(i, 0.1f * unit(rng));

        int silentBlocks = 0;
        bool inPhrase = false;
        std::vector<int> held;
        for (int block = 0; block < 300; ++block)
        {
            const int n = 1 + static_cast<int>(rng() % 1024);
            if (rng() % 3 == 0)
                automate(ParamIndex::CUTOFF + static_cast<int>(rng() % 3), unit(rng));
            if (rng() % 8 == 0)
                automate(ParamIndex::MAIN_VOLUME + static_cast<int>(rng() % 4), unit(rng));
            // A phrase begins or ends about every 20 blocks, so 300 blocks hold several stretches
            // of both kinds.
            if (rng() % 20 == 0)
                inPhrase = !inPhrase;

            juce::MidiBuffer midi;
            if (inPhrase && rng() % 2 == 0)
            {
                const int note = static_cast<int>(rng() % 128);
                // Velocity is drawn from 1 to 127, because a note-on with velocity 0 means
                // note-off in MIDI.
                midi.addEvent(juce::MidiMessage::noteOn(1 + static_cast<int>(rng() % 2), note,
                                                        static_cast<juce::uint8>(1 + rng() % 127)),
                              static_cast<int>(rng() % static_cast<unsigned>(n)));
                held.push_back(note);
            }
            if (!held.empty() && (!inPhrase || rng() % 3 == 0))
            {
                // The channel of a held note is not stored, so the release goes to both. Placed on
                // the last sample, it cannot precede a note-on drawn for the same block.
                for (int channel = 1; channel <= 2; ++channel)
                    midi.addEvent(juce::MidiMessage::noteOff(channel, held.back()), n - 1);
                held.pop_back();
            }

            juce::AudioBuffer<float> buffers[2] = {juce::AudioBuffer<float>(channels, n),
                                                   juce::AudioBuffer<float>(channels, n)};
            for (int k = 0; k < 2; ++k)
            {
                // processBlock empties the MIDI buffer it is given, so each instance needs its own
                // copy.
                juce::MidiBuffer copy(midi);
                both[k]->processBlock(buffers[k], copy);
            }
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(std::memcmp(buffers[0].getReadPointer(c), buffers[1].getReadPointer(c), sizeof(float) * n), 0)
                    << "block " << block << " channel " << c;
            silentBlocks += buffers[0].getMagnitude(0, n) == 0.0f ? 1 : 0;
        }
        // Without these two checks the test could pass although the silent shortcut was not taken
        // once.
        EXPECT_GT(shortcut->engine.silentSamples, 0u);
        EXPECT_GT(silentBlocks, 0);
    }
}

TEST_F(ProcessorRendering, ProcessBlockTakesNoLock)
{
    auto processor = makeProcessor(nullptr);
    processor->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 10 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 40 + block % 40, static_cast<juce::uint8>(100)), block % 512);
        // Releases the note started five blocks earlier: block 15 gives 40 + 10 = 50, the note
        // from block 10.
        if (block % 10 == 5)
            midi.addEvent(juce::MidiMessage::noteOff(1, 40 + (block - 5) % 40), 3);
        // Host automation lands between blocks; the block itself must not wait for anybody.
        auto* cutoff = processor->stateManager->getParameter(ParamIndex::CUTOFF);
        cutoff->setValueNotifyingHost(static_cast<float>(block % 10) / 10.0f);
        lockCount = 0;
        countLocks = true;
        processor->processBlock(buffer, midi);
        countLocks = false;
        ASSERT_EQ(lockCount.load(), 0) << "block " << block;
    }
    // The count does see a lock when one is taken.
    juce::CriticalSection section;
    // The counter is still 0 here, since the last block's assertion passed, so exactly one lock
    // must show up.
    countLocks = true;
    {
        const juce::ScopedLock lock(section);
    }
    countLocks = false;
    EXPECT_EQ(lockCount.load(), 1);
}
} // namespace
