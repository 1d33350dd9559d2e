#include "platform/ThreadTimeSlice.h"

#include <cerrno>
#include <cstdint>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The system's scheduling attributes (struct sched_attr, first version),
// which the C library of the build has no declaration of.
struct SchedulingAttributes {
    uint32_t size = sizeof(SchedulingAttributes);
    uint32_t policy = 0;
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t priority = 0;
    uint64_t runtime = 0;   // for the fair classes: the slice (ns)
    uint64_t deadline = 0;
    uint64_t period = 0;
    uint32_t utilizationMinimum = 0;
    uint32_t utilizationMaximum = 0;
};

int ReadAttributes(SchedulingAttributes& attributes)
{
    attributes = SchedulingAttributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, static_cast<unsigned>(sizeof attributes), 0U) != 0) return errno;
    return 0;
}

}  // namespace

int RequestTimeSlice(std::chrono::microseconds slice)
{
    if (slice.count() <= 0) return EINVAL;
    // Written as a whole: the class, the nice value and the priority are
    // handed back as they are.
    SchedulingAttributes attributes;
    if (const int error = ReadAttributes(attributes); error != 0) return error;
    attributes.size = sizeof attributes;
    attributes.runtime = static_cast<uint64_t>(std::chrono::nanoseconds(slice).count());
    if (::syscall(SYS_sched_setattr, 0, &attributes, 0U) != 0) return errno;
    return 0;
}

std::chrono::microseconds CurrentTimeSlice()
{
    SchedulingAttributes attributes;
    if (ReadAttributes(attributes) != 0) return std::chrono::microseconds(0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(attributes.runtime));
}
