#include "check/log_place.h"
#include "check/page_fetcher.h"
#include "check/poll_cycle.h"
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace check;

// Records every call in order, and fails on request.
class FakeWindow : public SiteWindow {
public:
    std::string url = "http://site.test/";
    std::string status;
    std::string caption = "Vorn Sentrilo";
    WindowState windowState = WindowState::Normal;
    std::vector<std::string> events;
    bool failStateRead = false;
    bool failStatusRead = false;
    bool failBeep = false;

    std::string urlText() const override { return url; }
    std::string statusText() const override
    {
        if (failStatusRead)
            throw std::runtime_error("status");
        return status;
    }
    void setStatusText(const std::string& text) override { status = text; }
    WindowState state() const override
    {
        if (failStateRead)
            throw std::runtime_error("state");
        return windowState;
    }
    void setState(WindowState newState) override
    {
        windowState = newState;
        events.push_back(newState == WindowState::Normal ? "restore" : "state");
    }
    void setCaption(const std::string& text) override
    {
        caption = text;
        events.push_back("caption " + text);
    }
    void bringToFront() override { events.push_back("front"); }
    void beep() override
    {
        if (failBeep)
            throw std::runtime_error("beep");
        events.push_back("beep");
    }
    void notify(const std::string& summary, const std::string& body) override
    {
        events.push_back("notify " + summary);
        notificationBody = body;
    }
    std::string notificationBody;
};

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&fields));
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tests run in the "C" locale, whose short date is MM/DD/YY and long time HH:MM:SS.
class PollCycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(::testing::TempDir())
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    PollCycle makeCycle()
    {
        return PollCycle(
            window, [this](const std::string& url) {
                fetchedUrls.push_back(url);
                statusDuringFetch = window.status;
                if (fetchThrows)
                    throw std::runtime_error("fetch");
                return body;
            },
            [this] { return now; }, folder.string());
    }
    std::string log() const { return readAll(folder / "snlog.html"); }

    FakeWindow window;
    std::filesystem::path folder;
    std::string body;
    bool fetchThrows = false;
    std::vector<std::string> fetchedUrls;
    std::string statusDuringFetch;
    std::chrono::system_clock::time_point now = localTime(2026, 12, 8, 14, 5, 9);
};

TEST_F(PollCycleTest, AlertsOnlyWhenTheVerdictChanges)
{
    PollCycle cycle = makeCycle();
    struct Row {
        const char* body;
        std::int16_t siteUp;
        bool alert;
    };
    // Starts at 0: a first down verdict is no change, a first up verdict is.
    const Row rows[] = {{"", 0, false}, {"x", 1, true}, {"x", 1, false}, {"", 0, true}, {"", 0, false}};
    for (const Row& row : rows) {
        body = row.body;
        window.events.clear();
        cycle.PollServer();
        EXPECT_EQ(cycle.siteUp(), row.siteUp) << "body '" << row.body << "'";
        const std::vector<std::string> alert{"beep", "front", row.siteUp ? "notify [Site OK]" : "notify [Site Down]"};
        EXPECT_EQ(window.events, row.alert ? alert : std::vector<std::string>{}) << "body '" << row.body << "'";
    }
}

TEST_F(PollCycleTest, StatusLineShowsVerdictAndTime)
{
    PollCycle cycle = makeCycle();
    body = "<html></html>";
    cycle.PollServer();
    EXPECT_EQ(fetchedUrls, std::vector<std::string>{"http://site.test/"});
    EXPECT_EQ(statusDuringFetch, "Status: Connecting...");
    EXPECT_EQ(window.status, "Status: SITE OK (12/08/26 14:05:09)");
    EXPECT_EQ(window.caption, "Vorn Sentrilo") << "not minimized: caption untouched";

    body.clear();
    now = localTime(2026, 12, 9, 0, 0, 0);
    cycle.PollServer();
    EXPECT_EQ(window.status, "Status: SITE DOWN (12/09/26)") << "midnight shows the date alone";
    now = localTime(2026, 12, 9, 0, 0, 1);
    cycle.PollServer();
    EXPECT_EQ(window.status, "Status: SITE DOWN (12/09/26 00:00:01)");
}

TEST_F(PollCycleTest, MinimizedWindowGetsTheMarker)
{
    PollCycle cycle = makeCycle();
    window.windowState = WindowState::Minimized;
    cycle.PollServer();
    EXPECT_EQ(window.events, std::vector<std::string>{"caption [Site Down]"});
    EXPECT_EQ(window.windowState, WindowState::Minimized) << "no change of verdict: stays minimized";

    // A change: the marker first, then the alert restores and raises the window.
    body = "up";
    window.events.clear();
    cycle.PollServer();
    const std::vector<std::string> expected{"caption [Site OK]", "beep", "restore", "front", "notify [Site OK]"};
    EXPECT_EQ(window.events, expected);
    EXPECT_EQ(window.windowState, WindowState::Normal);
    EXPECT_EQ(window.notificationBody, "http://site.test/\nStatus: SITE OK (12/08/26 14:05:09)");
}

TEST_F(PollCycleTest, MaximizedWindowStaysMaximizedOnAlert)
{
    PollCycle cycle = makeCycle();
    window.windowState = WindowState::Maximized;
    body = "up";
    cycle.PollServer();
    EXPECT_EQ(window.windowState, WindowState::Maximized);
    EXPECT_EQ(window.events, (std::vector<std::string>{"beep", "front", "notify [Site OK]"}));
}

TEST_F(PollCycleTest, EveryCheckAppendsOneRecord)
{
    PollCycle cycle = makeCycle();
    body = "up";
    cycle.PollServer();
    EXPECT_EQ(log(), "http://site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n");
    body.clear();
    window.url = "http://site.test/?a=1&b=<i>";
    now = localTime(2026, 12, 8, 14, 6, 9);
    cycle.PollServer();
    EXPECT_EQ(log(),
        "http://site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n"
        "http://site.test/?a=1&amp;b=&lt;i&gt; Status: SITE DOWN (12/08/26 14:06:09)<BR>\n\r\n");
}

TEST_F(PollCycleTest, PasswordIsFetchedButNeitherLoggedNorNotified)
{
    PollCycle cycle = makeCycle();
    window.url = "http://user:secret@site.test/";
    body = "up";
    cycle.PollServer();
    EXPECT_EQ(fetchedUrls, std::vector<std::string>{window.url});
    EXPECT_EQ(log(), "http://user:****@site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n");
    EXPECT_EQ(window.notificationBody, "http://user:****@site.test/\nStatus: SITE OK (12/08/26 14:05:09)");
}

TEST_F(PollCycleTest, UnwritableLogChangesNothingElse)
{
    std::filesystem::create_directory(folder / "snlog.html");
    PollCycle cycle = makeCycle();
    window.windowState = WindowState::Minimized;
    body = "up";
    cycle.PollServer();
    EXPECT_EQ(window.status, "Status: SITE OK (12/08/26 14:05:09)");
    EXPECT_EQ(window.events, (std::vector<std::string>{"caption [Site OK]", "beep", "restore", "front", "notify [Site OK]"}));
    EXPECT_EQ(cycle.siteUp(), 1);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "snlog.html"));
}

// The log stays beside the program where it can be written, else goes to the XDG state folder,
// which the first record creates. Permission bits do not bind root, so root judges those cases
// as the user nobody; the /usr rule binds root too.
TEST_F(PollCycleTest, LogIsKeptWhereItCanBeWritten)
{
    namespace fs = std::filesystem;
    enum class Folder { Writable, ReadOnly, ReadOnlyLog, DirectoryAsLog, UnderUsr };
    enum class Place { Beside, XdgState, HomeState };
    struct Row {
        const char* name;
        Folder setup;
        const char* xdgStateHome; // null: unset
        Place expected;
    };
    const std::string xdg = (folder / "xdg").string();
    const Row rows[] = {
        {"writable folder", Folder::Writable, xdg.c_str(), Place::Beside},
        {"read-only folder, XDG_STATE_HOME set", Folder::ReadOnly, xdg.c_str(), Place::XdgState},
        {"read-only log, XDG_STATE_HOME unset", Folder::ReadOnlyLog, nullptr, Place::HomeState},
        {"folder in the log's place, XDG_STATE_HOME relative", Folder::DirectoryAsLog, "xdg", Place::HomeState},
        {"installed under /usr", Folder::UnderUsr, xdg.c_str(), Place::XdgState},
    };
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", (folder / "home").c_str(), 1);
    const bool root = geteuid() == 0;
    const std::string record = "http://site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder / "app");
        fs::remove_all(folder / "xdg");
        fs::remove_all(folder / "home");
        fs::path app = folder / "app";
        fs::create_directory(app);
        if (row.setup == Folder::ReadOnly)
            fs::permissions(app, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read
                | fs::perms::others_exec);
        if (row.setup == Folder::ReadOnlyLog) {
            fs::permissions(app, fs::perms::all);
            std::ofstream(app / "snlog.html") << "";
            fs::permissions(app / "snlog.html", fs::perms::owner_read | fs::perms::others_read);
        }
        if (row.setup == Folder::DirectoryAsLog)
            fs::create_directory(app / "snlog.html");
        if (row.setup == Folder::UnderUsr)
            app = "/usr/bin";
        if (row.xdgStateHome)
            setenv("XDG_STATE_HOME", row.xdgStateHome, 1);
        else
            unsetenv("XDG_STATE_HOME");

        const bool asNobody = root && (row.setup == Folder::ReadOnly || row.setup == Folder::ReadOnlyLog);
        ASSERT_TRUE(!asNobody || seteuid(65534) == 0);
        const std::string chosen = chooseLogFolder(app.string());
        ASSERT_TRUE(!asNobody || seteuid(0) == 0);

        const fs::path state = row.expected == Place::XdgState ? folder / "xdg/sentrilo" : folder / "home/.local/state/sentrilo";
        const fs::path expected = row.expected == Place::Beside ? app : state;
        EXPECT_EQ(chosen, expected.string());
        body = "up";
        PollCycle(window, [this](const std::string&) { return body; }, [this] { return now; }, chosen).PollServer();
        EXPECT_EQ(readAll(expected / "snlog.html"), record);
        // Every folder the record made is the user's alone.
        for (fs::path made = state; row.expected != Place::Beside && made != folder; made = made.parent_path())
            EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
    }
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
}

TEST_F(PollCycleTest, FailingStepsAreSkipped)
{
    PollCycle cycle = makeCycle();
    // A fetch that fails counts as an empty body.
    body = "up";
    fetchThrows = true;
    cycle.PollServer();
    EXPECT_EQ(window.status, "Status: SITE DOWN (12/08/26 14:05:09)");
    EXPECT_EQ(cycle.siteUp(), 0);

    // A window state that cannot be read lets the marker through; a failing beep ends the alert
    // but the verdict is still taken.
    fetchThrows = false;
    window.failStateRead = true;
    window.failBeep = true;
    cycle.PollServer();
    EXPECT_EQ(window.events, std::vector<std::string>{"caption [Site OK]"});
    EXPECT_EQ(cycle.siteUp(), 1);

    // A status line that cannot be read back loses the record, and only the record.
    window.failStatusRead = true;
    cycle.PollServer();
    EXPECT_EQ(log(), "http://site.test/ Status: SITE DOWN (12/08/26 14:05:09)<BR>\n\r\n"
                     "http://site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n");
}

TEST_F(PollCycleTest, RealFetchesAgainstALoopbackServer)
{
    testsupport::LoopbackServer server;
    PollCycle cycle(window, [](const std::string& url) { return FetchPage(url); }, [this] { return now; },
        folder.string());
    window.url = server.url("/error");
    cycle.PollServer();
    EXPECT_EQ(cycle.siteUp(), 1) << "an error page is still an answer";
    window.url = "http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::unusedPort()) + "/";
    cycle.PollServer();
    EXPECT_EQ(cycle.siteUp(), 0);
    EXPECT_EQ(window.status, "Status: SITE DOWN (12/08/26 14:05:09)");
    const std::string records = log();
    EXPECT_NE(records.find(server.url("/error") + " Status: SITE OK ("), std::string::npos) << records;
    EXPECT_NE(records.find(window.url + " Status: SITE DOWN ("), std::string::npos) << records;
}

} // namespace
