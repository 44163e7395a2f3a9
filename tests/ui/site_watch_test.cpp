#include "ui/site_watch.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using ui::SiteWatch;
using ui::Status;

namespace {

// What the program tells its user, as one list of lines.
QStringList told;

void tell(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // How long a check took is no business of the test.
    told << QLatin1String(context.category) + u' ' + QString(message).replace(QRegularExpression(u" in \\d+ ms"_s), u" in N ms"_s);
}

} // namespace

class SiteWatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void aCheckShowsThenAlertsThenRecords();
    void troublesAreToldOncePerCauseAndEachCheckOnRequest();

private:
    QByteArray log() const;

    QTemporaryDir folder;
    std::unique_ptr<SiteWatch> watch;
    std::string body;
    std::string fetched;
};

void SiteWatchTest::init()
{
    QFile::remove(QDir(folder.path()).filePath(QStringLiteral("snlog.html")));
    body.clear();
    watch = std::make_unique<SiteWatch>(
        [this](const std::string& url) {
            fetched = url;
            return check::Page(body);
        },
        [] { return std::chrono::system_clock::from_time_t(1'800'000'000); }, folder.path().toStdString());
}

QByteArray SiteWatchTest::log() const
{
    QFile file(watch->logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

QTEST_GUILESS_MAIN(SiteWatchTest)
#include "site_watch_test.moc"
