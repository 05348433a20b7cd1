#pragma once

// The guard that lets one instance of the program run per user: an exclusive
// lock on a file of the user's own. The lock goes with the process however it
// ends, and the file is closed on exec, so no program we start holds it.

#include <string>

namespace lexido::platform {

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(std::string name = "WZTU_KS_WPVC");
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // False exactly when another process holds the guard. When the lock file
    // cannot be made at all the program runs as the first instance: true,
    // with held() false.
    bool acquire();
    void release();
    bool held() const { return m_fd >= 0; }

    // The lock file: in $XDG_RUNTIME_DIR, else in the temporary folder with
    // the user id in its name.
    std::string path() const;

private:
    std::string m_name;
    int m_fd = -1;
};

} // namespace lexido::platform
