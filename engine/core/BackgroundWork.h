#pragma once
// A count of work under way off the main thread whose end the main loop
// will see (a download job, a worker's request). A run in fast mode waits
// for it to reach zero instead of spinning frames, so the number of frames
// between a request and its answer does not depend on how fast the network
// or the disk was. Counted from the moment the work is handed over (before a
// worker has picked it up) to the moment its result is ready to be read.
#include <cstdint>

namespace engine {

class BackgroundWork {
public:
    // Adds `n` (negative to take away). Safe from any thread.
    static void Add(int64_t n);
    static int64_t Count();
    // Blocks up to maxMillis for the count to reach zero; true when it has.
    static bool WaitIdle(int maxMillis);

    // Counts one piece of work for its lifetime.
    class Scope {
    public:
        Scope() { Add(1); }
        ~Scope() { Add(-1); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

}  // namespace engine
