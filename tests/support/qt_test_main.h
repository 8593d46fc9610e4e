#pragma once

// The main function of the Qt test programs: QTEST_MAIN's, then a wait until the threads that
// ended with the tests are gone. The test library's watchdog and the pages' workers are waited
// for when they finish their work, but each lets go of its thread data only once it has ended;
// a sanitizer build checks for leaks as the program exits, and would now and then find the data
// of a thread still ending unreferenced.

#include <QTest>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tarvo::test {

// The threads of this process besides the calling one.
inline int OtherThreadCount() {
    std::error_code error;
    int threads = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
         !error && task != end; task.increment(error))
        ++threads;
    return threads > 0 ? threads - 1 : 0;
}

// Waits until no other thread is left, with a guard of a minute against one that never ends.
inline void AwaitEndedThreads() {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (OtherThreadCount() > 0 && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace tarvo::test

// QTEST_MAIN_WRAPPER's main with the wait after the tests; the arguments after the test class
// make the application object.
#define TARVO_QTEST_MAIN_WRAPPER(TestObject, ...)                                                  \
    static int RunQtTests(int argc, char* argv[]) {                                                \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    int main(int argc, char* argv[]) {                                                             \
        const int status = RunQtTests(argc, argv);                                                 \
        tarvo::test::AwaitEndedThreads();                                                          \
        return status;                                                                             \
    }

#define TARVO_QTEST_MAIN(TestObject) TARVO_QTEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define TARVO_QTEST_GUILESS_MAIN(TestObject)                                                       \
    TARVO_QTEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
