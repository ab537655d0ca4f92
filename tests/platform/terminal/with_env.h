// An environment variable as a test sets it (nullptr: unset); the runner's own comes back afterwards.
#pragma once

#include <cstdlib>
#include <string>

namespace terminal_test {

class WithEnv {
public:
    WithEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~WithEnv() {
        if (had_)
            setenv(name_.c_str(), saved_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    WithEnv(const WithEnv&) = delete;
    WithEnv& operator=(const WithEnv&) = delete;

private:
    std::string name_;
    std::string saved_;
    bool had_ = false;
};

}  // namespace terminal_test
