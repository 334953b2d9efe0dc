#pragma once

// Counts every heap allocation (malloc, calloc, realloc, aligned forms and operator new) that
// the calling thread makes between start() and stop(). Link AllocationCounter.cpp into the
// test program.
namespace AllocationCounter
{
void start();
// Stops counting and returns the allocations seen since start().
int stop();
} // namespace AllocationCounter
