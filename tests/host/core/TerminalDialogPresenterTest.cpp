/*
 * Tests how start-up messages and dialogs are shown and answered on a console. A pipe stands in
 * for the input and a temporary file for the output, so each test can supply or withhold an answer
 * and read back what was printed. A dialog is shown first and its answer is handled on a later
 * frame, so tests step the engine before they look at the confirm count. Without automatic yes,
 * the outcome depends on whether the input is a terminal and whether something is waiting in it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/EngineFixture.h"
#include "host/core/TerminalDialogPresenter.h"

using VeltoEngine::BootDialog;
using VeltoEngine::TerminalDialogPresenter;

namespace {

struct TerminalDialogPresenterTest : ::testing::Test, velto_test::EngineFixture {
    TerminalDialogPresenterTest() {
        // fds[0] is the end the presenter reads and fds[1] the end the tests write to. EXPECT is
        // used because the fatal gtest macros cannot return from a constructor.
        EXPECT_EQ(::pipe(fds), 0);
        out = std::tmpfile();
    }
    ~TerminalDialogPresenterTest() override {
        // A descriptor of -1 is skipped; a test that closes an end itself sets it to -1 so that it
        // is not closed twice.
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        std::fclose(out);
    }
    std::string Output() {
        // Flushed first so that buffered text reaches the file, then read from the beginning, so
        // each call returns everything printed so far.
        std::fflush(out);
        std::rewind(out);
        std::string s;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
        return s;
    }
    TerminalDialogPresenter::Options Opts(bool yes) {
        TerminalDialogPresenter::Options o;
        o.autoYes = yes;
        o.inputFd = fds[0];
        o.out = out;
        // 0 makes the presenter treat the input as not being a terminal, whatever the tests run
        // under; a test that wants a terminal sets 1.
        o.interactive = 0;
        return o;
    }
    void Show(TerminalDialogPresenter& p) {
        // The text has several lines and colour markup in the last one, so the output checks cover
        // both the line layout and the removal of tags.
        p.OnDialog({1, "版本更新", "发现新版本\n资源大小（3.5M）\n<color=#FF0000>请在WIFI环境下下载</color>", "确定"},
                   [this] { ++confirmed; });
    }
    int fds[2] = {-1, -1};
    std::FILE* out = nullptr;
    int confirmed = 0;
};

}  // namespace

TEST_F(TerminalDialogPresenterTest, PrintsTheDialogAndYesConfirmsOnTheNextFrame) {
    TerminalDialogPresenter p(Opts(true));
    p.OnStep("server list");
    Show(p);
    EXPECT_EQ(confirmed, 0);  // never inside the step that showed it
    Step(0.02);
    EXPECT_EQ(confirmed, 1);
    // Another frame must not confirm again: one dialog gives one answer.
    Step(0.02);
    EXPECT_EQ(confirmed, 1);
    const std::string text = Output();
    EXPECT_NE(text.find("[startup] server list"), std::string::npos);
    EXPECT_NE(text.find("版本更新"), std::string::npos);
    EXPECT_NE(text.find("| 资源大小（3.5M）"), std::string::npos);
    EXPECT_NE(text.find("| 请在WIFI环境下下载\n"), std::string::npos);  // markup stripped
    EXPECT_NE(text.find("[确定]"), std::string::npos);
}

TEST_F(TerminalDialogPresenterTest, ALineOfInputConfirms) {
    auto o = Opts(false);
    o.interactive = 1;  // a terminal: the answer may take its time
    TerminalDialogPresenter p(o);
    Show(p);
    // With a terminal, three frames without input neither confirm nor stop the run. An empty line
    // then counts as the answer.
    Step(0.02, 3);
    EXPECT_EQ(confirmed, 0);
    ASSERT_EQ(::write(fds[1], "\n", 1), 1);
    Step(0.02);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(engine.quitRequested());
}

// No terminal and no --yes: an answer already piped in is taken; none
// waiting ends the run at once with the dialog named.
TEST_F(TerminalDialogPresenterTest, WithoutATerminalAPipedAnswerConfirmsAndNoneStops) {
    {
        TerminalDialogPresenter p(Opts(false));
        ASSERT_EQ(::write(fds[1], "\n", 1), 1);
        Show(p);
        Step(0.02);
        EXPECT_EQ(confirmed, 1);
        EXPECT_FALSE(engine.quitRequested());
    }
    // The newline was used up by the first presenter, and the pipe's write end is still open, so
    // the input is merely empty and not at its end. The count therefore stays at 1 and the run
    // stops.
    TerminalDialogPresenter p(Opts(false));
    Show(p);
    Step(0.02);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_NE(p.StopReason().find("版本更新"), std::string::npos);
    EXPECT_NE(p.StopReason().find("--yes"), std::string::npos);
}

TEST_F(TerminalDialogPresenterTest, WithoutInputOrYesTheRunStopsWithAReason) {
    TerminalDialogPresenter p(Opts(false));
    ::close(fds[1]);
    // With the write end closed, reading gives end of file rather than no data yet. Marking it -1
    // keeps the destructor from closing it again.
    fds[1] = -1;
    Show(p);
    Step(0.02);
    EXPECT_EQ(confirmed, 0);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_NE(p.StopReason().find("--yes"), std::string::npos);
    EXPECT_NE(Output().find("stopped:"), std::string::npos);
}

TEST_F(TerminalDialogPresenterTest, ProgressPrintsEachTenthOnce) {
    TerminalDialogPresenter p(Opts(true));
    // Values are rounded down to a tenth: 0.05 falls in the same tenth as 0.0, and 0.32 and 0.35
    // both belong to 30%. The last check finds the first and last "30%" at the same place, so it
    // was printed once.
    for (float f : {0.0f, 0.05f, 0.32f, 0.35f, 0.72f, 1.0f}) p.OnProgress(f);
    const std::string text = Output();
    EXPECT_NE(text.find("loading   0%"), std::string::npos);
    EXPECT_NE(text.find("loading  30%"), std::string::npos);
    EXPECT_NE(text.find("loading  70%"), std::string::npos);
    EXPECT_NE(text.find("loading 100%"), std::string::npos);
    EXPECT_EQ(text.find("loading  30%"), text.rfind("loading  30%"));
}

// The download bar: bytes, rate and files; off a terminal a line per tenth.
TEST_F(TerminalDialogPresenterTest, DownloadProgressShowsBytesRateAndFiles) {
    TerminalDialogPresenter p(Opts(true));
    VeltoEngine::DownloadProgress d;
    d.bytesTotal = 100u << 20;
    d.filesTotal = 200;
    // 21 updates in steps of 5%, of which only those reaching a new tenth print a line, giving the
    // 11 lines counted at the end. At 100 of 200 files, 50 of 100 MiB are done and half the bar is
    // filled.
    for (uint32_t files = 0; files <= 200; files += 10) {
        d.filesDone = files;
        d.bytesDone = d.bytesTotal * files / 200;
        d.bytesPerSecond = 25.0 * (1 << 20);
        d.finished = files == 200;
        p.OnDownloadProgress(d);
    }
    const std::string text = Output();
    EXPECT_NE(text.find("[download] [###############---------------]  50%  50.0/100.0 MiB  25.0 MiB/s  files 100/200"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("100%  100.0/100.0 MiB  25.0 MiB/s  files 200/200\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);  // 0%, 10% ... 100%
}
