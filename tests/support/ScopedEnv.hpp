#pragma once

// Environment variables set (or removed) for one scope and restored after it, so a test that
// points HOME or XDG_DATA_HOME at a scratch folder never leaks into the next test.

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gridmoor::test {

class ScopedEnv {
public:
    /// Each pair is a name and its value for the scope; no value removes the variable.
    explicit ScopedEnv(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
        for (auto& [name, value] : values) {
            const char* old = ::getenv(name.c_str());
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            set(name, value);
        }
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) set(it->first, it->second);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace gridmoor::test
