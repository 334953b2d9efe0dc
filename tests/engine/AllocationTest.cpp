/*
 * Counts heap allocations while the engine renders and takes notes, and expects none. The first
 * test proves that the counter notices C and C++ allocations, so that the zero in the second means
 * something.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "EngineTestHelpers.h"
#include "core/engine/SynthEngine.h"
#include "tests/support/AllocationCounter.h"

using namespace testing_helpers;

TEST(EngineAllocation, TheCounterSeesCAndCxxAllocations)
{
    // Stored through a volatile pointer so that the compiler cannot drop the pairs.
    void* volatile sink = nullptr;
    AllocationCounter::start();
    sink = std::malloc(16);
    std::free(sink);
    sink = std::calloc(4, 4);
    sink = std::realloc(sink, 4096);
    std::free(sink);
    auto* object = new int(3);
    sink = object;
    delete object;
    EXPECT_GE(AllocationCounter::stop(), 4);
}

TEST(EngineAllocation, RenderingAndNoteHandlingAllocateNothing)
{
    SynthEngine engine;
    engine.prepare(48000.0f);
    ParameterSnapshot p = defaultPatch();
    setParam(p, ParamIndex::CHORUS_DEPTH, 1.0f);
    setParam(p, ParamIndex::DIST_AMOUNT, 1.0f);
    setParam(p, ParamIndex::UNISON_AMOUNT, 1.0f);
    applyParams(engine, p);

    // Setup may allocate, so counting starts after it.
    AllocationCounter::start();
    for (int i = 0; i < 20000; ++i)
    {
        // Note k starts at sample 50k and ends 25 samples later: i = 100 and i = 125 both give
        // note 32.
        if (i % 50 == 0)
            engine.handleNoteEvent(on(static_cast<uint8_t>(30 + (i / 50) % 60)));
        if (i % 50 == 25)
            engine.handleNoteEvent(off(static_cast<uint8_t>(30 + (i / 50) % 60)));
        engine.renderSample();
    }
    engine.prepare(48000.0f); // a rate already in the shared tables
    EXPECT_EQ(AllocationCounter::stop(), 0);
}
