// `velto` as shipped, with a kill switch for tests that is not in the
// shipped binary:
//   velto_fault_run STEP:SUFFIX:N velto-arguments...
// raises SIGKILL at the Nth event of STEP on a file whose target ends with
// SUFFIX (counted over all threads). STEP is one of
//   write       before the bytes of a write go in (earlier ones are on disk)
//   half-write  half of the write's bytes go in, then the kill
//   sync        before a file's data is pushed to the disk
//   rename      before a file is renamed over its target
//   renamed     right after
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/App.h"
#include "host/update/FileFaults.h"

namespace {

using engine::FileStep;

struct KillPoint {
    velto_test::FileFaultRule rule;
    bool half = false;
};

bool ParseKillPoint(const std::string& spec, KillPoint& point) {
    const size_t a = spec.find(':'), b = spec.rfind(':');
    if (a == std::string::npos || b == a) return false;
    const std::string step = spec.substr(0, a);
    point.rule.suffix = spec.substr(a + 1, b - a - 1);
    point.rule.nth = std::atoi(spec.c_str() + b + 1);
    if (step == "write" || step == "half-write") point.rule.step = FileStep::Write;
    else if (step == "sync") point.rule.step = FileStep::Sync;
    else if (step == "rename") point.rule.step = FileStep::Rename;
    else if (step == "renamed") point.rule.step = FileStep::Renamed;
    else return false;
    point.half = step == "half-write";
    return point.rule.nth > 0;
}

[[noreturn]] void Die(const engine::FileEvent& e) {
    std::fprintf(stderr, "velto_fault_run: killed at %s\n", e.file.c_str());
    ::raise(SIGKILL);
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    KillPoint point;
    if (argc < 2 || !ParseKillPoint(argv[1], point)) {
        std::fprintf(stderr, "usage: velto_fault_run STEP:SUFFIX:N velto-arguments...\n");
        return 2;
    }
    // The layer calls the hook one event at a time.
    engine::SetFileFaultHook([point, seen = 0, armed = std::string()](const engine::FileEvent& e) mutable {
        if (!armed.empty() && e.step == FileStep::Wrote && e.file.string() == armed) Die(e);
        if (!point.rule.Matches(e) || ++seen != point.rule.nth) return engine::FileFault{};
        if (!point.half || e.size < 2) Die(e);
        armed = e.file.string();
        return engine::FileFault{true, e.size / 2};
    });
    // The kill point stands where velto's own name would.
    return app::Main(argc - 1, argv + 1);
}
