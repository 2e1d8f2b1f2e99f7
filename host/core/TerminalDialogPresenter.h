#pragma once
// The start-up in a terminal: steps and progress as lines, each dialog as a
// box with its title, message and button, answered at a prompt. With
// autoYes every dialog is confirmed for the user. Without a terminal (and
// without autoYes) the run stops with a clear reason instead of waiting for
// an answer that cannot come.
#include <cstdio>
#include <functional>
#include <string>

#include "host/core/DialogPresenter.h"

namespace VeltoEngine {

class TerminalDialogPresenter : public DialogPresenter {
public:
    struct Options {
        bool autoYes = false;
        int inputFd = 0;            // answers are read from here
        std::FILE* out = nullptr;   // none: stdout
        int interactive = -1;       // -1: ask isatty(inputFd)
    };
    explicit TerminalDialogPresenter(Options options);
    ~TerminalDialogPresenter() override;

    void OnStep(const std::string& step) override;
    void OnDialog(const BootDialog& dialog, std::function<void()> confirm) override;
    void OnProgress(float fraction) override;
    // A bar with bytes, rate and files: redrawn in place on a terminal, a
    // line per tenth otherwise.
    void OnDownloadProgress(const DownloadProgress& progress) override;
    static std::string DownloadLine(const DownloadProgress& progress);

    // Reads an answer if one is waiting; the engine calls it every frame
    // while a dialog is open.
    void Poll();
    bool Waiting() const { return static_cast<bool>(pending_); }
    // Why the run was stopped; empty while it goes on.
    const std::string& StopReason() const { return stopReason_; }

private:
    void Confirm();
    void Stop(std::string reason);

    Options options_;
    std::FILE* out_;
    bool interactive_;
    std::function<void()> pending_;
    std::string pendingTitle_;
    std::string line_;
    std::string stopReason_;
    int hook_ = 0;
    void* hookEngine_ = nullptr;  // the engine the hook was added to
    int lastCells_ = -1;  // bar cells last shown
    int lastDownloadDecile_ = -1;
    bool barOpen_ = false;  // the download bar is drawn without its line break
};

}  // namespace VeltoEngine
