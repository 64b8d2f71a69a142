// rallon-cli provision and ledger with the ledger on a PostgreSQL server:
// a throwaway cluster (support/PgCluster.h), benches as separate programs
// against rallon-sim, and the server stopped, restarted and cut off under them.

#include "AddressPolicy.h"
#include "ConfigRecord.h"
#include "PgCluster.h"
#include "ProvisionProgram.h"

#include <QRandomGenerator>

#include <csignal>
#include <memory>

using namespace rallon;
using namespace rallon::document;
using namespace rallon::provision;

namespace {

// rallon-cli with `arguments`; its exit code (-1: it did not end) and output.
Run cli(const QStringList &arguments)
{
    QProcess process;
    process.start(built(RALLON_CLI_PATH), arguments);
    Run run;
    if (process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

}  // namespace

class TestLedgerServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_cluster.ok(), qPrintable(m_cluster.error)); }
    void refusedBeforeThePort_data();
    void refusedBeforeThePort();
    void waitsForThePoolsLock();
    void connectionCut_data();
    void connectionCut();
    void benchesThroughKillsAndRestarts();
    void exportAndImport();

private:
    QStringList bench(const QString &pool, const QByteArray &common = Template, const QString &range = Range)
    {
        return {"--template", written(m_dir, pool + ".json", common), "--ip-range", range, "--ledger",
                m_cluster.uri(), "--pool", pool};
    }

    PgCluster m_cluster;
    QTemporaryDir m_dir;
};

void TestLedgerServer::refusedBeforeThePort_data()
{
    QTest::addColumn<QString>("ledger");        // %1: the cluster's port
    QTest::addColumn<QByteArray>("firstCommon");  // an earlier run's template on the pool, if any
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString uri = QStringLiteral("postgresql://bench@127.0.0.1:%1/postgres");
    QTest::newRow("password in the URI") << "postgresql://bench:secret@127.0.0.1:%1/postgres" << QByteArray() << Range
                                         << 2 << "the URI holds a password, which the command line shows";
    QTest::newRow("server unreachable") << "postgres://bench@127.0.0.1:1/postgres" << QByteArray() << Range << 4
                                        << "cannot reach the ledger's server postgres://bench@127.0.0.1:1/postgres: "
                                           "connection to server at \"127.0.0.1\", port 1 failed";
    QTest::newRow("another template") << uri << QByteArray(Template).replace("PLANT-7", "PLANT-8") << Range << 2
                                      << "was started with another template (it differs in ssid)";
    QTest::newRow("another range") << uri << Template << "10.1.0.20-10.1.0.30" << 2
                                   << "was started with the range 10.1.0.20-10.1.0.99, not 10.1.0.20-10.1.0.30";
}

void TestLedgerServer::refusedBeforeThePort()
{
    QFETCH(QString, ledger);
    QFETCH(QByteArray, firstCommon);
    QFETCH(QString, range);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString pool = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').toLower();
    if (!firstCommon.isEmpty()) {  // the pool takes its terms at the start, before any device
        Sim silent({"--fault", "silent"});
        Provision first(silent, bench(pool, firstCommon));
        for (int turn = 0; turn < 100 && first.lines().filter("waiting for a device").isEmpty(); ++turn)
            first.serve(50);
        QVERIFY2(!first.lines().filter("waiting for a device").isEmpty(), qPrintable(first.errors()));
    }
    Sim sim({});
    QStringList arguments = bench(pool, Template, range);
    arguments[5] = ledger.replace("%1", QString::number(m_cluster.port));
    const Run run = Provision(sim, arguments).finish();
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QTest::qWait(100);
    QVERIFY2(!sim.lines.join('\n').contains("received"), qPrintable(sim.lines.join('\n')));
}

// Another session holds the pool's lock: the bench says that it waits, and
// sends nothing until the lock goes.
void TestLedgerServer::waitsForThePoolsLock()
{
    QProcess psql;
    psql.start(m_cluster.program("psql"), {"-X", "-q", "-At", m_cluster.uri()});
    psql.write("BEGIN;\nSELECT pg_advisory_xact_lock(1380012621, hashtext('rallon_ledger_held'));\nSELECT 'held';\n");
    for (int turn = 0; turn < 50 && !psql.readAllStandardOutput().contains("held"); ++turn)
        psql.waitForReadyRead(100);
    Sim sim({"--batch", "1"});
    Provision provision(sim, bench("held") << "--count" << "1");
    const QString waiting = "waiting for the ledger " + m_cluster.uri() + ", which another run holds";
    for (int turn = 0; turn < 100 && !provision.lines().contains(waiting); ++turn)
        provision.serve(50);
    QVERIFY2(provision.lines().contains(waiting), qPrintable(provision.lines().join('\n')));
    provision.serve(500);
    QCOMPARE(sim.frames("received upload ").size(), 0);
    psql.write("COMMIT;\n");
    psql.closeWriteChannel();
    QVERIFY(psql.waitForFinished(5000));
    const Run run = provision.finish();
    QCOMPARE(run.code, 0);
    QCOMPARE(results(run), QStringList({"4660  10.1.0.20  done", "done 1, failed 0, skipped 0"}));
}

void TestLedgerServer::connectionCut_data()
{
    QTest::addColumn<QString>("cutOn");   // the device's log line on which the server is stopped
    QTest::addColumn<bool>("interrupt");  // Ctrl+C while it is away, else it comes back
    QTest::addColumn<QString>("said");
    QTest::newRow("before the upload") << "sent record " << false << "nothing is sent to the device in hand";
    QTest::newRow("after the upload") << "received upload " << false << "the device in hand was changed; its line is kept";
    QTest::newRow("after the upload, stopped") << "received upload " << true << "the device in hand was changed";
}

// The bench is held still (SIGSTOP) while the server stops, so that the
// server goes at that very step.
void TestLedgerServer::connectionCut()
{
    QFETCH(QString, cutOn);
    QFETCH(bool, interrupt);
    QFETCH(QString, said);
    const QString pool = QStringLiteral("cut%1").arg(QTest::currentDataTag()[0] == 'b' ? 1 : interrupt ? 3 : 2);
    Sim sim({"--batch", "1", "--pace"});
    Provision provision(sim, bench(pool) << "--count" << "1");
    bool cut = false;
    provision.onPump = [&] {
        if (!cut && !sim.frames(cutOn).isEmpty()) {
            cut = true;
            ::kill(pid_t(provision.pid()), SIGSTOP);
            QVERIFY2(m_cluster.stop(QStringLiteral("immediate")), qPrintable(m_cluster.error));
            ::kill(pid_t(provision.pid()), SIGCONT);
        }
    };
    const auto restart = qScopeGuard([this] { m_cluster.start(); });
    for (int turn = 0; turn < 100 && !provision.errors().contains(said); ++turn)
        provision.serve(50);
    QVERIFY2(provision.errors().contains(said), qPrintable(provision.errors()));
    provision.serve(1200);  // more tries meanwhile, said once
    QCOMPARE(provision.errors().count("the ledger's server"), 1);
    QCOMPARE(sim.frames("received upload ").size(), int(cutOn != "sent record "));
    if (interrupt)
        ::kill(pid_t(provision.pid()), SIGINT);
    else
        QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error));
    const Run run = provision.finish();
    QCOMPARE(run.code, interrupt ? 128 + SIGINT : 0);
    QVERIFY2(interrupt ? run.err.contains(QRegularExpression("its line is:\n\\S+,4660,wireless,10.1.0.20,4001,done,\n"))
                       : run.err.contains("the ledger's server " + m_cluster.uri() + " is back"),
             qPrintable(run.err));
    QCOMPARE(results(run).value(0), interrupt ? QString("done 1, failed 0, skipped 0") : "4660  10.1.0.20  done");
    // The sending line committed before the upload; the final one after the answer, unless stopped.
    if (interrupt)
        QVERIFY2(m_cluster.start(), qPrintable(m_cluster.error));
    QStringList lines = cli({"ledger", "export", "--ledger", m_cluster.uri(), "--pool", pool}).lines;
    lines.replaceInStrings(QRegularExpression("^[^,]+,"), "");
    QStringList expected{"serialNumber,model,ip,primaryPort,outcome,detail", "4660,wireless,10.1.0.20,4001,sending,",
                         "4660,wireless,10.1.0.20,4001,done,", ""};
    if (interrupt)
        expected.removeAt(2);
    QCOMPARE(lines, expected);
}

// Four benches on one pool, 40 devices in all, with 10 SIGKILLs (each bench
// started again at once) and the server restarted twice among them: no
// address on two devices, each device changed holds an address its ledger
// lines hold for it, and no serial number that was not on a bench.
void TestLedgerServer::benchesThroughKillsAndRestarts()
{
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    std::vector<std::unique_ptr<Sim>> sims;
    std::vector<std::unique_ptr<Provision>> benches;
    const QStringList arguments = bench(QStringLiteral("plant"));
    for (int serial : {1000, 2000, 3000, 4000}) {
        sims.push_back(std::make_unique<Sim>(QStringList{"--batch", "10", "--pace", "--first-serial", QString::number(serial)}));
        benches.push_back(std::make_unique<Provision>(*sims.back(), arguments));
    }
    int kills = 0, restarts = 0;
    QElapsedTimer clock, sinceFault;
    clock.start();
    sinceFault.start();
    const auto over = [&] {
        return std::all_of(sims.begin(), sims.end(), [](const auto &sim) { return !sim->frames("batch done").isEmpty(); });
    };
    while (!over() && clock.elapsed() < 150000) {
        for (auto &each : benches)
            each->serve(10);
        if (sinceFault.elapsed() < 500 + random.bounded(1000) || kills + restarts == 12)
            continue;
        sinceFault.restart();
        if (kills == 3 + restarts * 4 && restarts < 2) {
            QVERIFY2(m_cluster.restart(restarts++ ? "immediate" : "fast"), qPrintable(m_cluster.error));
            continue;
        }
        const size_t at = random.bounded(quint32(benches.size()));
        ::kill(pid_t(benches[at]->pid()), SIGKILL);
        benches[at] = std::make_unique<Provision>(*sims[at], arguments);
        ++kills;
    }
    QVERIFY(over());
    QCOMPARE(kills + restarts, 12);
    benches.clear();

    const Run exported = cli({"ledger", "export", "--ledger", m_cluster.uri(), "--pool", "plant"});
    QCOMPARE(exported.code, 0);
    InputError error;
    const std::optional<QList<LedgerEntry>> entries = ledgerEntries(exported.lines.join('\n').toUtf8(), "", &error);
    QVERIFY2(entries, qPrintable(error.message()));
    QMap<QString, QSet<quint16>> owners;
    QMap<quint16, QSet<QString>> held, done;
    for (const LedgerEntry &entry : *entries) {
        QVERIFY2(entry.serial / 1000 >= 1 && entry.serial / 1000 <= 4 && entry.serial % 1000 < 10,
                 qPrintable(QString::number(entry.serial)));
        if (!entry.ip.isEmpty())
            owners[entry.ip] << entry.serial;
        held[entry.serial] << entry.ip;
        if (entry.outcome == "done")
            done[entry.serial] << entry.ip;
    }
    for (auto owner = owners.cbegin(); owner != owners.cend(); ++owner)
        QVERIFY2(owner.value().size() == 1, qPrintable(owner.key()));
    for (const auto &sim : sims) {  // each upload's address, for the device plugged in then
        quint16 serial = 0;
        for (const QString &line : sim->lines) {
            if (line.startsWith("plugged in device "))
                serial = quint16(line.section(' ', -1).toUInt());
            if (!line.startsWith("received upload "))
                continue;
            const std::optional<ConfigRecord> sent = decodeUpload(QByteArray::fromHex(line.mid(16).toLatin1()));
            QVERIFY(sent);
            const QString ip = QStringLiteral("%1.%2.%3.%4").arg(sent->ip[0]).arg(sent->ip[1]).arg(sent->ip[2]).arg(sent->ip[3]);
            QVERIFY2(held.value(serial).contains(ip), qPrintable(QString::number(serial) + " " + ip));
        }
    }
    // Every device in the ledger, and none done under two addresses. (A
    // device may differ: a killed bench's request answered after the next
    // bench's upload is taken for its answer, as on a real line.)
    QCOMPARE(held.size(), 40);
    for (const QSet<QString> &addresses : done)
        QCOMPARE(addresses.size(), 1);
}

void TestLedgerServer::exportAndImport()
{
    const QByteArray ledger =
        "time,serialNumber,model,ip,primaryPort,outcome,detail\n"
        "2026-12-09T10:00:00.000Z,4660,wireless,10.1.0.30,4001,done,\n"
        "2026-12-09T10:01:00.000Z,4659,wireless,10.1.0.31,4001,swapped,4660\n"
        "2026-12-09T10:02:00.000Z,4661,wireless,,4000,refused,\"ip 10.1.0.20, in use\"\n"
        "2026-12-09T10:03:00.000Z,4663,wireless,10.1.0.21,4001,sending,\n";
    const QString file = written(m_dir, "moved.csv", ledger);
    const QStringList pool{"--ledger", m_cluster.uri(), "--pool", "moved"};
    QCOMPARE(cli(QStringList{"ledger", "export"} + pool).code, 2);  // no such pool yet
    const Run imported = cli(QStringList{"ledger", "import"} + pool << file);
    QCOMPARE(imported.code, 0);
    const QString out = m_dir.filePath("out.csv");
    QCOMPARE(cli(QStringList{"ledger", "export"} + pool << "-o" << out).code, 0);
    QFile exported(out);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll(), ledger);
    const Run again = cli(QStringList{"ledger", "import"} + pool << file);
    QCOMPARE(again.code, 2);
    QVERIFY2(again.err.contains("the pool \"moved\" already holds 4 lines"), qPrintable(again.err));
    QCOMPARE(cli(QStringList{"ledger", "export"} + pool).lines.join('\n').toUtf8(), ledger);
}

QTEST_GUILESS_MAIN(TestLedgerServer)
#include "test_ledger_server.moc"
