#pragma once

// Counts heap operations and mutex locks made by the current thread while a probe is armed. Linking
// RealTimeProbe.cpp into a test executable puts counting wrappers around the allocator and the mutex lock
// of the whole process; only the arming thread is counted.
namespace realtime
{
class Probe
{
public:
    long allocations() const noexcept { return allocationCount; }
    long deallocations() const noexcept { return deallocationCount; }
    long locks() const noexcept { return lockCount; }

    long allocationCount = 0;
    long deallocationCount = 0;
    long lockCount = 0;
};

// Arms the probe on the calling thread for its lifetime.
class ArmedScope
{
public:
    explicit ArmedScope (Probe& probe) noexcept;
    ~ArmedScope();

    ArmedScope (const ArmedScope&) = delete;
    ArmedScope& operator= (const ArmedScope&) = delete;

private:
    Probe* previous;
};
} // namespace realtime
