#pragma once

// Test equipment for the windows' writes under a folder's lock: a short wait
// for it (another program that holds it is test::OtherLockHolder).

#include <chrono>

#include "helpers/lockwait.h"
#include "testsupport.h"

namespace lexido::test {

// The windows give up waiting for a lock after `limit` while it lives.
class ShortLockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds limit = std::chrono::milliseconds(300))
        : m_previous(LockWaitScope::setLimitForTesting(limit))
    {
    }
    ~ShortLockWait() { LockWaitScope::setLimitForTesting(m_previous); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    std::chrono::milliseconds m_previous;
};

} // namespace lexido::test
