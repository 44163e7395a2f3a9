#include "check/page_fetcher.h"
#include "check/poll_cycle.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace check;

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

// Tests run in the "C" locale, whose short date is MM/DD/YY and long time HH:MM:SS.
class PollCycleTest : public ::testing::Test {
protected:

    // Checks `url` and records the check, as the watch does.
    Outcome checkAndRecord(const std::string& url = "http://site.test/")
    {
        Outcome outcome = cycle.check(url);
        logError = cycle.record(url, outcome.status);
        return outcome;
    }
    std::string log() const { return logIn(folder); }

    Scratch scratch;
    const std::filesystem::path& folder = scratch.path();
    std::string body;
    bool fetchThrows = false;
    bool clockFails = false;
    std::vector<std::string> fetchedUrls;
    std::chrono::system_clock::time_point now = localTime(2026, 12, 8, 14, 5, 9);
    std::error_code logError;
    PollCycle cycle{[this](const std::string& url, const InternetLimits&) -> Page {
                        fetchedUrls.push_back(url);
                        if (fetchThrows)
                            throw std::runtime_error("no thread");
                        return body;
                    },
        [this] {
            if (clockFails)
                throw std::runtime_error("local time unavailable");
            return now;
        },
        folder.string()};
};

TEST_F(PollCycleTest, AlertsOnlyWhenTheVerdictChanges)
{
    struct Row {
        const char* body;
        Verdict verdict;
        bool changed;
    };
    // Starts as down: a first down verdict is no change, a first up verdict is.
    const Row rows[] = {{"", Verdict::Down, false}, {"x", Verdict::Up, true}, {"x", Verdict::Up, false},
        {"", Verdict::Down, true}, {"", Verdict::Down, false}};
    for (const Row& row : rows) {
        body = row.body;
        const Outcome outcome = cycle.check("http://site.test/");
        EXPECT_EQ(outcome.verdict, row.verdict) << "body '" << row.body << "'";
        EXPECT_EQ(outcome.changed, row.changed) << "body '" << row.body << "'";
        EXPECT_EQ(outcome.cause.empty(), row.verdict == Verdict::Up) << "body '" << row.body << "'";
    }
}

TEST_F(PollCycleTest, StatusLineShowsVerdictAndTime)
{
    body = "<html></html>";
    EXPECT_EQ(checkAndRecord().status, "Status: SITE OK (12/08/26 14:05:09)");
    EXPECT_EQ(fetchedUrls, std::vector<std::string>{"http://site.test/"});

    body.clear();
    now = localTime(2026, 12, 9, 0, 0, 0);
    EXPECT_EQ(checkAndRecord().status, "Status: SITE DOWN (12/09/26)") << "midnight shows the date alone";
    now = localTime(2026, 12, 9, 0, 0, 1);
    EXPECT_EQ(checkAndRecord().status, "Status: SITE DOWN (12/09/26 00:00:01)");
}

TEST_F(PollCycleTest, EveryCheckAppendsOneRecord)
{
    body = "up";
    checkAndRecord();
    EXPECT_EQ(log(), "http://site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n");
    body.clear();
    now = localTime(2026, 12, 8, 14, 6, 9);
    checkAndRecord("http://site.test/?a=1&b=<i>");
    EXPECT_EQ(log(),
        "http://site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n"
        "http://site.test/?a=1&amp;b=&lt;i&gt; Status: SITE DOWN (12/08/26 14:06:09)<BR>\n\r\n");
    EXPECT_FALSE(logError);
}

TEST_F(PollCycleTest, PasswordIsFetchedButNeitherLoggedNorNotified)
{
    body = "up";
    checkAndRecord("http://user:secret@site.test/");
    EXPECT_EQ(fetchedUrls, std::vector<std::string>{"http://user:secret@site.test/"});
    EXPECT_EQ(log(), "http://user:****@site.test/ Status: SITE OK (12/08/26 14:05:09)<BR>\n\r\n");
}

TEST_F(PollCycleTest, UnwritableLogChangesNothingElse)
{
    std::filesystem::create_directory(folder / "snlog.html");
    body = "up";
    const Outcome outcome = checkAndRecord();
    EXPECT_EQ(outcome.status, "Status: SITE OK (12/08/26 14:05:09)");
    EXPECT_EQ(outcome.verdict, Verdict::Up);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(logError, std::errc::is_a_directory) << "the system's reason, for the diagnostics";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "snlog.html"));
}

TEST_F(PollCycleTest, FailingStepsAreSkipped)
{
    // A fetch that fails counts as an empty body.
    body = "up";
    fetchThrows = true;
    Outcome outcome = checkAndRecord();
    EXPECT_EQ(outcome.status, "Status: SITE DOWN (12/08/26 14:05:09)");
    EXPECT_EQ(outcome.verdict, Verdict::Down);
    EXPECT_EQ(outcome.detail, "the fetch failed: no thread");

    // Without a clock there is no verdict text, but the verdict is still taken and recorded.
    fetchThrows = false;
    clockFails = true;
    outcome = checkAndRecord();
    EXPECT_EQ(outcome.verdict, Verdict::Up);
    EXPECT_TRUE(outcome.changed);
    EXPECT_EQ(outcome.status, "Status: Connecting...");
    EXPECT_EQ(log(), "http://site.test/ Status: SITE DOWN (12/08/26 14:05:09)<BR>\n\r\n"
                     "http://site.test/ Status: Connecting...<BR>\n\r\n");
}

TEST_F(PollCycleTest, RealFetchesAgainstALoopbackServer)
{
    testsupport::LoopbackServer server;
    PollCycle real(&fetchPage, [this] { return now; }, folder.string());
    const auto checkAndRecord = [&](const std::string& url) {
        const Outcome outcome = real.check(url);
        EXPECT_FALSE(real.record(url, outcome.status));
        return outcome;
    };
    EXPECT_EQ(checkAndRecord(server.url("/error")).verdict, Verdict::Up) << "an error page is still an answer";
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::LoopbackServer::unusedPort()) + "/";
    const Outcome down = checkAndRecord(refused);
    EXPECT_EQ(down.verdict, Verdict::Down);
    EXPECT_EQ(down.status, "Status: SITE DOWN (12/08/26 14:05:09)");
    EXPECT_TRUE(down.detail.starts_with("libcurl error 7: ")) << down.detail;
    EXPECT_EQ(real.check(server.url("/empty")).detail, "the answer had an empty body");
    const std::string records = log();
    EXPECT_NE(records.find(server.url("/error") + " Status: SITE OK ("), std::string::npos) << records;
    EXPECT_NE(records.find(refused + " Status: SITE DOWN ("), std::string::npos) << records;
}

} // namespace
