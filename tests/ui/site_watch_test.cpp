#include "tests/support/scratch.h"
#include "tests/support/system_bus_standin.h"
#include "ui/watch/site_watch.h"

#include <curl/curl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;
using ui::SiteWatch;
using ui::Status;

namespace {

using namespace std::chrono_literals;

// What the program tells its user, as one list of lines, from whichever thread.
QStringList told;
QMutex toldMutex;

void tell(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    const QMutexLocker lock(&toldMutex);
    // How long a check took is no business of the test.
    told << QLatin1String(context.category) + u' ' + QString(message).replace(QRegularExpression(u" in \\d+ ms"_s), u" in N ms"_s);
}

// Until the program has told `words`, or five seconds have passed.
bool heard(const QString& words)
{
    for (int i = 0; i < 500; ++i) {
        if (const QMutexLocker lock(&toldMutex); told.filter(words).size() > 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

} // namespace

class SiteWatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void aCheckShowsThenAlertsThenRecords();
    void troublesAreToldOncePerCauseAndEachCheckOnRequest();
    void theVerdictWaitsForThisComputersNetwork_data();
    void theVerdictWaitsForThisComputersNetwork();

private:
    QByteArray log() const;

    Scratch scratch;
    std::unique_ptr<SiteWatch> watch;
    std::string body;
    std::string fetched;
};

void SiteWatchTest::init()
{
    std::filesystem::remove(scratch.path() / "snlog.html");
    body.clear();
    watch = std::make_unique<SiteWatch>(
        [this](const std::string& url, const check::InternetLimits&) {
            fetched = url;
            return check::Page(body);
        },
        [] { return std::chrono::system_clock::from_time_t(1'800'000'000); }, scratch.path().string());
}

QByteArray SiteWatchTest::log() const
{
    return QByteArray::fromStdString(logIn(scratch.path()));
}

void SiteWatchTest::aCheckShowsThenAlertsThenRecords()
{
    QStringList steps;
    connect(watch.get(), &SiteWatch::checkingChanged, this, [&](bool on) { steps << (on ? u"checking"_s : u"done"_s); });
    connect(watch.get(), &SiteWatch::statusChanged, this, [&](const Status& status) {
        steps << (status.verdict ? u"verdict "_s : u"status "_s) + status.line.section(u'(', 0, 0).trimmed();
    });
    connect(watch.get(), &SiteWatch::verdictChanged, this, [&](const Status& status) {
        steps << u"alert for "_s + status.url + (log().isEmpty() ? u" before the record"_s : QString());
    });
    body = "up";
    watch->check(u"http://user:secret@site.test/"_s);
    QCOMPARE(fetched, "http://user:secret@site.test/");
    watch->check(u"http://user:secret@site.test/"_s);
    QCOMPARE(steps,
        (QStringList{u"checking"_s, u"status Status: Connecting..."_s, u"verdict Status: SITE OK"_s,
            u"alert for http://user:****@site.test/ before the record"_s, u"done"_s, u"checking"_s,
            u"status Status: Connecting..."_s, u"verdict Status: SITE OK"_s, u"done"_s}));
    QCOMPARE(log().count("<BR>\n\r\n"), 2);
}

void SiteWatchTest::troublesAreToldOncePerCauseAndEachCheckOnRequest()
{
    const QString logPath = watch->logPath();
    QVERIFY(QDir().mkdir(logPath)); // a folder where the log should be: it cannot be written
    told.clear();
    QLoggingCategory::setFilterRules(u"sentrilo.*.debug=true"_s);
    const QtMessageHandler saved = qInstallMessageHandler(tell);
    for (int i = 0; i < 3; ++i)
        watch->check(u"http://user:secret@127.0.0.1:9/"_s);
    QDir().rmdir(logPath);
    watch->check(u"http://127.0.0.1:9/"_s);
    qInstallMessageHandler(saved);
    QLoggingCategory::setFilterRules({});

    const QString checked = u"sentrilo.check Checked http://user:****@127.0.0.1:9/ through a direct connection "
                            "in N ms: down, the answer had an empty body"_s;
    QCOMPARE(told,
        (QStringList{checked, u"sentrilo.log Cannot write the check log "_s + logPath + u": Is a directory"_s,
            checked, checked, QString(checked).remove(u"user:****@"_s),
            u"sentrilo.log The check log "_s + logPath + u" can be written again."_s}));
}

void SiteWatchTest::theVerdictWaitsForThisComputersNetwork_data()
{
    using Bus = SystemBusStandIn;
    QTest::addColumn<QString>("bus");        // NetworkManager and logind on the system bus, absent, or frozen
    QTest::addColumn<uint>("state");         // what NetworkManager says when the site is checked again
    QTest::addColumn<uint>("connectivity");  // what its own check found then
    QTest::addColumn<bool>("checked");       // that check is enabled
    QTest::addColumn<QString>("answer");     // what that check's first fetch brings: refused, http, https
    QTest::addColumn<QString>("then");       // the network stays, comes back while that check waits, or that
                                             // check is the computer's waking and the network comes back
    QTest::addColumn<QString>("cause");      // why the site is down after that check; empty: up
    QTest::addColumn<int>("fetches");        // in that check
    const QString on = u"on"_s, stays = u"stays"_s, back = u"back"_s;
    const uint off = Bus::kDisconnected, site = Bus::kConnectedSite, global = Bus::kConnectedGlobal;
    const uint none = Bus::kNoConnectivity, portal = Bus::kPortal, limited = Bus::kLimited, full = Bus::kFull;
    const QString refused = u"refused"_s, http = u"http"_s, https = u"https"_s, up;
    const QString refusal = u"The connection was refused."_s, signIn = u"This network asks you to sign in first."_s;
    const QString offline = u"This computer has no network connection."_s;
    const QString local = u"This computer has no internet access."_s;
    QTest::newRow("back in time") << on << off << none << true << refused << back << up << 2;
    QTest::newRow("offline past the check's time") << on << off << none << true << refused << stays << offline << 1;
    QTest::newRow("refused while online") << on << global << full << true << refused << stays << refusal << 1;
    QTest::newRow("without NetworkManager") << u"absent"_s << 0u << 0u << false << refused << stays << refusal << 1;
    // Nothing waits for it, not even the program's end.
    QTest::newRow("system bus that never answers") << u"frozen"_s << 0u << 0u << false << refused << stays << refusal << 1;
    QTest::newRow("portal that ends in time") << on << site << portal << true << refused << back << up << 2;
    QTest::newRow("portal past the check's time") << on << site << portal << true << refused << stays << signIn << 1;
    QTest::newRow("http page while portal") << on << site << portal << true << http << stays << signIn << 1;
    QTest::newRow("https page while portal") << on << site << portal << true << https << stays << up << 1;
    QTest::newRow("local page while limited") << on << site << limited << true << http << stays << up << 1;
    QTest::newRow("refused while limited") << on << site << limited << true << refused << stays << local << 1;
    QTest::newRow("portal guessed, check off") << on << site << portal << false << refused << stays << refusal << 1;
    QTest::newRow("resumed") << on << off << none << true << refused << u"woken"_s << up << 2;
}

void SiteWatchTest::theVerdictWaitsForThisComputersNetwork()
{
    QFETCH(QString, bus);
    QFETCH(uint, state);
    QFETCH(uint, connectivity);
    QFETCH(bool, checked);
    QFETCH(QString, answer);
    QFETCH(QString, then);
    QFETCH(QString, cause);
    QFETCH(int, fetches);
    SystemBusStandIn systemBus;
    if (bus != u"absent"_s)
        QVERIFY(systemBus.start());
    if (bus == u"frozen"_s)
        systemBus.freeze();
    if (bus == u"absent"_s)
        scratch.set("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (scratch.path() / "no-system-bus").string()).c_str());
    told.clear();
    QLoggingCategory::setFilterRules(u"sentrilo.*.debug=true"_s);
    const QtMessageHandler saved = qInstallMessageHandler(tell);
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(saved);
        QLoggingCategory::setFilterRules({});
    });

    // The site is up over https, but for the first fetch of the check under test.
    QString next = u"https"_s;
    int fetched = 0;
    check::InternetLimits limits;
    limits.totalTimeout = 1500ms; // a short check, for the case that runs out of time
    SiteWatch patient(
        [&](const std::string&, const check::InternetLimits&) {
            ++fetched;
            const QString now = std::exchange(next, u"https"_s);
            check::InternetReport report;
            report.overHttps = now == u"https"_s;
            report.error = now == u"refused"_s ? CURLE_COULDNT_CONNECT : CURLE_OK;
            return check::Page(report.error == CURLE_OK ? "up" : "", report);
        },
        [] { return std::chrono::system_clock::from_time_t(1'800'000'000); }, scratch.path().string(), limits);
    QList<Status> alerts;
    Status last;
    connect(&patient, &SiteWatch::verdictChanged, this, [&](const Status& status) { alerts << status; });
    connect(&patient, &SiteWatch::statusChanged, this, [&](const Status& status) { last = status; });
    const QString url = u"http://127.0.0.1:9/"_s;
    patient.toggle(url);
    QCOMPARE(alerts.size(), 1);

    if (bus == u"on"_s) {
        systemBus.setConnectivityCheck(checked);
        systemBus.setConnectivity(connectivity);
        systemBus.setState(state);
        QVERIFY(heard(u"NetworkManager says: state %1, connectivity %2, its own check %3"_s.arg(state).arg(connectivity)
                          .arg(checked ? u"on"_s : u"off"_s)));
    }
    std::jthread network([&] {
        if (then != u"stays"_s && heard(u"waiting for the network"_s)) {
            systemBus.setConnectivity(SystemBusStandIn::kFull);
            systemBus.setState(SystemBusStandIn::kConnectedGlobal);
        }
    });
    next = answer;
    fetched = 0;
    if (then == u"woken"_s) {
        QElapsedTimer sinceWaking;
        QList<qint64> started; // each start and end of a check, timed from the waking
        connect(&patient, &SiteWatch::checkingChanged, this, [&] { started << sinceWaking.elapsed(); });
        systemBus.prepareForSleep(true);
        QTest::qWait(1000); // asleep, while the tick that was due counts on
        QVERIFY(started.isEmpty());
        sinceWaking.start();
        systemBus.prepareForSleep(false);
        QTRY_VERIFY_WITH_TIMEOUT(started.size() == 2, 5000); // started and ended
        QCOMPARE_LT(started.first(), 1000);
        const auto* pollTimer = patient.findChild<QTimer*>(u"pollTimer"_s);
        QCOMPARE_GT(pollTimer->remainingTime(), pollTimer->interval() - 500);
    } else {
        patient.check(url);
    }
    network.join();
    patient.toggle(url);

    QCOMPARE(fetched, fetches);
    QCOMPARE(last.verdict, cause.isEmpty() ? check::Verdict::Up : check::Verdict::Down);
    QCOMPARE(last.cause, cause);
    QCOMPARE(alerts.size(), cause.isEmpty() ? 1 : 2);
    QCOMPARE(log().count("<BR>\n\r\n"), 2);
}

QTEST_GUILESS_MAIN(SiteWatchTest)
#include "site_watch_test.moc"
