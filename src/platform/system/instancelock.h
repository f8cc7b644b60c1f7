#pragma once
// A named single-instance lock: a lock file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder) held with flock. Only one
// holder at a time, whether another process or another InstanceLock in this
// one. The program's lock is named kTavInstance.
#include <string>
#include <string_view>

namespace plat {

class InstanceLock {
public:
    static constexpr const char* kTavInstance = "MutexObject_TAV";

    InstanceLock() = default;
    ~InstanceLock();   // releases
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, CannotCreate };

    // Whether this object now holds the lock `name` (also when it already
    // did), someone else holds it, or its lock file cannot be made.
    Result tryAcquire(std::string_view name);
    // True when tryAcquire gives Acquired.
    bool acquire(std::string_view name) { return tryAcquire(name) == Result::Acquired; }
    void release();
    bool isHeld() const { return fd_ >= 0; }

    // The lock file used for `name`.
    static std::string lockPath(std::string_view name);

private:
    int fd_ = -1;
    std::string name_;
};

} // namespace plat
