#pragma once
// The application as a whole: creating it creates every other manager in a
// fixed order; it detects the first run, copies files into the data folder,
// fetches the server list (notices, game servers, the access white list),
// keeps the server's clock, tells Lua about focus changes, and tears the
// application down for a restart.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "host/base/StageAllSceneSingleton.h"

class GameManager : public VeltoEngine::StageAllSceneSingleton<GameManager> {
public:
    // The server clock as last received.
    class SystemTimeInfo {
    public:
        uint32_t recv_system_time = 0;
        std::chrono::system_clock::time_point recv_client_time{};
    };

    // The server list file, field by field (keys match these names).
    class ServerData {
    public:
        int32_t ServerId = 0;
        std::string ServerName;
        std::string ServerChineseName;
        std::string ServerEnglishName;
        std::string HttpConnectIP;
    };
    class WhilteList {
    public:
        std::vector<std::string> Ips;           // external IP addresses
        std::vector<std::string> AccountNames;
    };
    class ServerInfo {
    public:
        std::string noticetips;
        std::string chineseNoticetips;
        std::string englishNoticetips;
        std::shared_ptr<std::vector<ServerData>> servers;
        std::shared_ptr<WhilteList> whitelist;
    };
    // Parses the server list's JSON; none (with the reason) when it is not one.
    static std::shared_ptr<ServerInfo> ParseServerList(const std::string& text, std::string* error = nullptr);

    // Where CheckWhiteList learns the device's external address. Empty URLs
    // take the defaults: port 8100 of the resource server's host with the
    // path "/test/getNameByOtherIp", then "/dyndns/getip" on that host.
    struct IpLookupSettings {
        std::string lookupUrl;
        std::string echoUrl;
        double timeoutSeconds = 2.0;  // per request
        int echoAttempts = 2;         // fallback requests after an empty answer
    };
    static void SetIpLookup(IpLookupSettings settings);
    static IpLookupSettings GetIpLookup();

    bool ErrorDownload = false;  // the last copy got no data or could not write it
    bool WriteError = false;     // the last copy failed while writing
    // Why the last copy was refused in a way no retry cures (a URL the rules
    // refuse, a certificate that fails verification, a refused redirect);
    // empty otherwise.
    std::string RefusedReason;
    // Why the last copy's file was refused by its signature (unsigned, or
    // not the one signed): content that failed its check, retried; empty
    // otherwise.
    std::string CheckFailedReason;

    GameManager();
    ~GameManager() override;

    void OnInit() override;
    void OnTerminate() override;
    void OnAppQuit() override;
    void OnApplicationFocus(bool hasFocus) override;

    void CheckAppFirstRun();
    bool IsAppFirstRun() const { return _isAppFirstRun; }
    // Copies srcPath (an http(s) URL, a package URL or a file) to destPath
    // under the data folder, replacing it whole.
    engine::Task CopyFileFromWWWToWritable(std::string srcPath, std::string destPath);
    // The same, for a file the resource server signs (`signedKind`, a
    // SignatureFile kind): with a trust key, its signature is fetched and
    // checked before anything is written; a file that does not verify is
    // a failed copy (ErrorDownload), so the caller retries it.
    engine::Task CopySignedFileToWritable(std::string srcPath, std::string destPath, std::string signedKind);
    engine::Task CopyFileFromObbToWritable();
    engine::Task DownloadServerList();

    const std::shared_ptr<ServerInfo>& ServerList() const { return _ServerList; }
    void SetServerList(std::shared_ptr<ServerInfo> list) { _ServerList = std::move(list); }
    std::string GetServerNoticeTips() const;
    // Blocks for the IP lookup when the white list names addresses; the
    // lookup is bounded by its time-out and attempts.
    bool CheckWhiteList(const std::string& accountName);

    void SaveSysTimeInfo(uint32_t sys_time);
    // The server's time now, in seconds; 0 before the first SaveSysTimeInfo.
    uint32_t SystemTime() const;

    // Tears everything down at the end of this frame (the caller is still
    // running) and loads the start-up scene, which starts over.
    void ReInit();

    // The engine's log messages (it listens from OnInit to OnTerminate):
    // an error is logged again with its stack, below the error level.
    static void ErrorMessage(const std::string& condition, const std::string& stackTrace, int type);

private:
    std::string ExternalIp() const;
    // Stores "ResotreTime" and writes the settings file; the scripts hear of
    // the change only when `tellScripts`.
    void SaveRestoreTime(bool tellScripts);

    bool _isAppFirstRun = false;
    std::shared_ptr<ServerInfo> _ServerList;
    std::unique_ptr<SystemTimeInfo> _sysTimeInfo;
    bool timeReceived_ = false;
    double recvRealtime_ = 0.0;
    bool reInitPending_ = false;
    int logListener_ = 0;  // ErrorMessage's hook on the engine log
};
