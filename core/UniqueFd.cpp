/*
 * Takes the new descriptor first, then closes the old one, unless both are the same.
 */
#include "core/UniqueFd.h"

#include <unistd.h>

int UniqueFd::Reset(int fd)
{
    const int old = std::exchange(m_fd, fd);
    if (old < 0 || old == fd) return 0;
    return ::close(old);
}
