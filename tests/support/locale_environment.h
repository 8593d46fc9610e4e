#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// Runs a test under the user locale it names through LC_ALL and puts the previous value back.
class UserLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("LC_ALL");
        hadPrevious_ = previous != nullptr;
        if (hadPrevious_)
            previous_ = previous;
    }
    void TearDown() override {
        if (hadPrevious_)
            setenv("LC_ALL", previous_.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    static void useLocale(const char* name) { setenv("LC_ALL", name, 1); }

private:
    bool hadPrevious_ = false;
    std::string previous_;
};
