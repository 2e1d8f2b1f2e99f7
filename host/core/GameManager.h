#pragma once
// The application as a whole: creating it creates every other manager in a
// fixed order; it detects the first run and copies files into the data
// folder; terminating it tears the application down for a restart.
// Waits on the update subsystem for the server list, the clock and the
// white list; filled by its own subsystem.
#include <string>

#include "engine/core/Task.h"
#include "host/core/StageAllSceneSingleton.h"

class GameManager : public VeltoEngine::StageAllSceneSingleton<GameManager> {
public:
    bool ErrorDownload = false;
    bool WriteError = false;

    void OnInit() override;
    void OnTerminate() override;

    void CheckAppFirstRun();
    bool IsAppFirstRun() const { return _isAppFirstRun; }
    // Copies srcPath (a package URL or file; web URLs wait on the HTTP
    // client) to destPath under the data folder, replacing it whole.
    engine::Task CopyFileFromWWWToWritable(std::string srcPath, std::string destPath);
    engine::Task CopyFileFromObbToWritable();
    engine::Task DownloadServerList();
    void ReInit();

private:
    bool _isAppFirstRun = false;
};
