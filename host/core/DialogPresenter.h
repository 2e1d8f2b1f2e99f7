#pragma once
// What the start-up shows besides its screen: the steps as they begin, the
// update dialog, and the loading progress. The application installs one
// (Initialize::SetPresenter); a headless run uses TerminalDialogPresenter.
#include <cstdint>
#include <functional>
#include <string>

namespace VeltoEngine {

struct BootDialog {
    int mode = 0;
    std::string title;
    std::string message;  // may hold the text's rich-text colour markup
    std::string button;
};

// The content download as it goes, for a progress bar.
struct DownloadProgress {
    uint64_t bytesDone = 0;  // unpacked bytes, in the units of the size prompt
    uint64_t bytesTotal = 0;
    uint32_t filesDone = 0;
    uint32_t filesTotal = 0;
    double bytesPerSecond = 0.0;
    bool finished = false;
};

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    virtual void OnStep(const std::string& step) = 0;
    // The dialog is showing; `confirm` presses its button (and does nothing
    // once the dialog has been answered or replaced).
    virtual void OnDialog(const BootDialog& dialog, std::function<void()> confirm) = 0;
    virtual void OnProgress(float /*fraction*/) {}
    // A few times a second while content downloads, and once at its end.
    virtual void OnDownloadProgress(const DownloadProgress& /*progress*/) {}
};

// The message without rich-text tags, for places that show plain text.
std::string StripRichText(const std::string& text);

}  // namespace VeltoEngine
