/*
 * Prints steps, progress and dialogs as text and takes the answers from a file descriptor.
 * OnDialog stores the confirm callback and makes sure the engine calls Poll in its input phase;
 * Poll then ends the wait through Confirm, which runs the callback, or through Stop, which records
 * a reason and quits the engine. The printing methods share barOpen_, so that a download bar still
 * open on the current line gets its line break before other text follows.
 */
#include "host/core/TerminalDialogPresenter.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "host/base/DebugInfo.h"

namespace VeltoEngine {

// Drops color tags and keeps the text between them: "<color=red>Hi</color>" gives "Hi". Other tags
// stay as they are, and a color tag without its '>' cuts off the rest of the text.
std::string StripRichText(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 7, "<color=") == 0 || text.compare(i, 8, "</color>") == 0) {
            size_t end = text.find('>', i);
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// An option of 0 or 1 decides by itself; only a negative one asks the descriptor.
TerminalDialogPresenter::TerminalDialogPresenter(Options options)
    : options_(options),
      out_(options.out ? options.out : stdout),
      interactive_(options.interactive >= 0 ? options.interactive != 0 : ::isatty(options.inputFd) == 1) {}

// The hook captures this object, so it must not outlive it. It is removed only from the engine
// that issued it, as its number means nothing to another one.
TerminalDialogPresenter::~TerminalDialogPresenter() {
    if (hook_ && engine::Engine::HasCurrent() && &engine::Engine::Current() == hookEngine_)
        engine::Engine::Current().RemoveHook(hook_);
}

void TerminalDialogPresenter::OnStep(const std::string& step) {
    if (barOpen_) std::fputc('\n', out_), barOpen_ = false;
    std::fprintf(out_, "[startup] %s\n", step.c_str());
    std::fflush(out_);
}

// One line per 5 %: the percentage and a bar of 20 cells.
void TerminalDialogPresenter::OnProgress(float fraction) {
    constexpr int kCells = 20;
    // NaN counts as 0, since turning it into an int below would be undefined.
    const float clamped = std::isnan(fraction) ? 0.0f : std::fmin(std::fmax(fraction, 0.0f), 1.0f);
    const int cells = static_cast<int>(std::floor(clamped * kCells));
    // Progress may be reported far more often than it changes visibly. For example, 0.37 gives 7
    // of 20 cells and prints 35%; nothing more is printed until the cell count differs.
    if (cells == lastCells_) return;
    lastCells_ = cells;
    if (barOpen_) std::fputc('\n', out_), barOpen_ = false;
    std::string bar(kCells, '.');
    bar.replace(0, static_cast<size_t>(cells), static_cast<size_t>(cells), '#');
    std::fprintf(out_, "[startup] loading %3d%% [%s]\n", cells * 100 / kCells, bar.c_str());
    std::fflush(out_);
}

std::string TerminalDialogPresenter::DownloadLine(const DownloadProgress& p) {
    constexpr int kWidth = 30;
    // An empty total would divide by zero, so it shows as full once finished and as empty before.
    // Otherwise 45 of 60 MiB gives 0.75, which is 22 of 30 cells and 75%.
    const double fraction =
        p.bytesTotal ? std::fmin(1.0, double(p.bytesDone) / double(p.bytesTotal)) : (p.finished ? 1.0 : 0.0);
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '-');
    const double mib = 1024.0 * 1024.0;
    char text[160];
    std::snprintf(text, sizeof text, "[download] [%s] %3d%%  %.1f/%.1f MiB  %.1f MiB/s  files %u/%u", bar.c_str(),
                  static_cast<int>(fraction * 100.0), double(p.bytesDone) / mib, double(p.bytesTotal) / mib,
                  p.bytesPerSecond / mib, p.filesDone, p.filesTotal);
    return text;
}

void TerminalDialogPresenter::OnDownloadProgress(const DownloadProgress& progress) {
    const std::string line = DownloadLine(progress);
    if (::isatty(::fileno(out_)) == 1) {
        // The carriage return goes back to the start of the line, so each call draws over the last
        // one; the line break comes only with the finished report.
        std::fprintf(out_, "\r%s", line.c_str());
        barOpen_ = !progress.finished;
        if (progress.finished) std::fputc('\n', out_);
    } else {
        const int decile = progress.bytesTotal ? static_cast<int>(progress.bytesDone * 10 / progress.bytesTotal) : 0;
        if (decile == lastDownloadDecile_ && !progress.finished) return;
        // Back to -1 after the end, so that the next download prints its first line even at tenth
        // 0.
        lastDownloadDecile_ = progress.finished ? -1 : decile;
        std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
}

void TerminalDialogPresenter::OnDialog(const BootDialog& dialog, std::function<void()> confirm) {
    if (barOpen_) std::fputc('\n', out_), barOpen_ = false;
    std::fprintf(out_, "\n+---- %s ----\n", dialog.title.c_str());
    const std::string message = StripRichText(dialog.message);
    size_t start = 0;
    for (;;) {
        size_t nl = message.find('\n', start);
        std::fprintf(out_, "| %s\n", message.substr(start, nl == std::string::npos ? nl : nl - start).c_str());
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    std::fprintf(out_, "+---- [%s]\n", dialog.button.c_str());
    // Replaces a callback still waiting from an earlier dialog, which then never runs.
    pending_ = std::move(confirm);
    pendingTitle_ = dialog.title;
    line_.clear();
    if (options_.autoYes) {
        std::fprintf(out_, "--yes: %s\n", dialog.button.c_str());
    } else if (interactive_) {
        std::fprintf(out_, "Press Enter for [%s]: ", dialog.button.c_str());
    }
    std::fflush(out_);
    // Answers are taken at the start of a frame, never inside the step that
    // showed the dialog.
    if (engine::Engine::HasCurrent() && (!hook_ || hookEngine_ != &engine::Engine::Current())) {
        // One hook serves all dialogs shown under the same engine; a new one is added only when
        // the current engine has changed.
        hookEngine_ = &engine::Engine::Current();
        hook_ = engine::Engine::Current().AddHook(engine::Phase::Input, [this] { Poll(); });
    }
}

void TerminalDialogPresenter::Poll() {
    if (!pending_) return;
    if (options_.autoYes) return Confirm();
    pollfd p{options_.inputFd, POLLIN, 0};
    // A timeout of 0 returns at once, so a waiting dialog does not hold up the frame.
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0 || (p.revents & POLLNVAL))
        return Stop("no terminal to answer the dialog \"" + pendingTitle_ + "\"; run with --yes to confirm dialogs");
    if (ready == 0) {
        // No terminal: nobody can read the prompt, and an answer that is not
        // there now is not coming; waiting would only hold the run.
        if (!interactive_)
            return Stop("no terminal to answer the dialog \"" + pendingTitle_ + "\"; run with --yes to confirm dialogs");
        return;
    }
    char buf[256];
    const ssize_t n = ::read(options_.inputFd, buf, sizeof buf);
    if (n <= 0)
        return Stop("no answer to the dialog \"" + pendingTitle_ + "\" (input closed); run with --yes to confirm dialogs");
    // A line may arrive in pieces and is gathered over several frames. Only the line break counts:
    // whatever was typed before it, the dialog is confirmed.
    line_.append(buf, static_cast<size_t>(n));
    if (line_.find('\n') != std::string::npos) Confirm();
}

void TerminalDialogPresenter::Confirm() {
    // Emptied before the call, because the callback may show the next dialog and store a new
    // callback here; clearing afterwards would lose that one.
    auto confirm = std::move(pending_);
    pending_ = nullptr;
    line_.clear();
    if (!options_.autoYes && !interactive_) std::fprintf(out_, "confirmed\n");
    std::fflush(out_);
    confirm();
}

// Drops the callback without running it, so later polls return at once and the dialog stays
// unconfirmed.
void TerminalDialogPresenter::Stop(std::string reason) {
    pending_ = nullptr;
    stopReason_ = std::move(reason);
    std::fprintf(out_, "\nstopped: %s\n", stopReason_.c_str());
    std::fflush(out_);
    DebugInfo::Log(stopReason_, LogLevel::Error);
    if (engine::Engine::HasCurrent()) engine::Engine::Current().Quit();
}

}  // namespace VeltoEngine
