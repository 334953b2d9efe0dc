#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "EngineTestHelpers.h"
#include "core/engine/SynthEngine.h"

using namespace testing_helpers;

namespace
{
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void* countedAlloc(std::size_t size, std::size_t alignment)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size);
    else
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAlloc(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return countedAlloc(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return countedAlloc(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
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

    allocations = 0;
    counting = true;
    for (int i = 0; i < 20000; ++i)
    {
        if (i % 50 == 0)
            engine.handleNoteEvent(on(static_cast<uint8_t>(30 + (i / 50) % 60)));
        if (i % 50 == 25)
            engine.handleNoteEvent(off(static_cast<uint8_t>(30 + (i / 50) % 60)));
        engine.renderSample();
    }
    engine.prepare(48000.0f); // a rate already in the shared tables
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
}
