// The bench window on the main window's port: a batch provisioned from
// rallon-sim as the command line does it, the set-up refused before the
// line is touched, and the end of a run between a change and its line.

#include "ProvisionProgram.h"
#include "WindowTestBench.h"
#ifndef Q_OS_WIN
#include "PgCluster.h"
#endif

#include "BenchWindow.h"
#include "BenchWindowTexts.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace rallon;


class TestBenchWindow : public WindowTestBench {
    Q_OBJECT

    QTemporaryDir dir;
    int rings = 0;

    BenchWindow *bench()
    {
        menuItem("PROVISION_DEVICES")->trigger();
        BenchWindow *window = form->benchWindow();
        window->setBell([this] { ++rings; });
        return window;
    }
    template <class T>
    static T *in(BenchWindow *window, const char *name)
    {
        return rallon::control<T>(*window, QLatin1String(name));
    }
    void setUp(BenchWindow *window, const QByteArray &templateText, const QString &range, int count)
    {
        in<QLineEdit>(window, "TemplateTextBox")->setText(written(dir, "t.json", templateText));
        in<QLineEdit>(window, "RangeTextBox")->setText(range);
        in<QLineEdit>(window, "LedgerTextBox")->setText(dir.filePath("ledger.csv"));
        in<QSpinBox>(window, "CountBox")->setValue(count);
    }

private slots:
    void init()
    {
        catchMessagesAndEnd();
        rings = 0;
    }
    void cleanup()
    {
        closeEverything();
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }

    // Two devices done as rallon-cli provision does them; the main window
    // refuses RETRIEVE meanwhile and has its port back after.
    void batchOnTheMainWindowsPort()
    {
        SimProgram sim;
        QVERIFY(sim.start({"--batch", "3", "--gap-ms", "100"}));
        openForm(sim.path);
        BenchWindow *window = bench();
        setUp(window, Template, Range, 2);
        auto *table = in<QTableWidget>(window, "LedgerTable");
        QStringList states;
        connect(window, &BenchWindow::stateShown, this, [&](const QString &state) { states << state; });
        // Each device's row unplugs it, as the technician does at the beep.
        QStringList counts;  // as each device's line comes
        connect(window, &BenchWindow::deviceRecorded, this, [&] {
            counts << in<QLabel>(window, "CountsLabel")->text();
            sim.control("unplug");
        });
        QTimer::singleShot(50, this, [&] { form->findChild<QPushButton *>("GetCurrentDataCommand")->click(); });
        window->start();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().title, benchwindow_text::Busy.title);
        QCOMPARE(ledgerLines(dir.filePath("ledger.csv")),
                 QStringList({"time,serialNumber,model,ip,primaryPort,outcome,detail",
                              "4660,wireless,10.1.0.20,4001,sending,", "4660,wireless,10.1.0.20,4001,done,",
                              "4661,wireless,10.1.0.21,4001,sending,", "4661,wireless,10.1.0.21,4001,done,", ""}));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(1, 1)->text() + " " + table->item(1, 3)->text() + " " + table->item(1, 4)->text(),
                 QString("4661 10.1.0.21 done"));
        QCOMPARE(counts, QStringList({"done 1, failed 0, skipped 0", "done 2, failed 0, skipped 0"}));
        QCOMPARE(in<QLabel>(window, "DeviceLabel")->text(), QString("4661   10.1.0.21\ndone"));
        QCOMPARE(rings, 2);
        QVERIFY2(states.contains("Waiting for a device on port 1...") && states.contains("Sending 10.1.0.21 to 4661...")
                     && states.contains("Done: unplug 4660 and connect the next device"),
                 qPrintable(states.join(" | ")));
        // The port is the main window's again: the third device answers it.
        QVERIFY(sim.waitFor("plugged in device 3 of 3, serial 4662") >= 0);
        QVERIFY(retrieve(*form));
        QCOMPARE(form->serialNumber(), quint16(4662));
        // The history of an existing ledger is listed when it is chosen again.
        in<QLineEdit>(window, "LedgerTextBox")->editingFinished();
        QCOMPARE(table->rowCount(), 4);
    }

    // A refused set-up reaches no device: the far end of the line hears nothing.
    void setUpRefusedBeforeThePort_data()
    {
        QTest::addColumn<QByteArray>("templateText");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ledger");  // empty: a new file
        const QByteArray withIp = QByteArray(Template).replace("\"mask\"", "\"ip\": \"10.1.0.5\", \"mask\"");
        QTest::newRow("template with an ip") << withIp << "10.1.0.20-10.1.0.99" << "Template"
                                             << "\"ip\": a template gives every device the same settings" << "";
        QTest::newRow("range over the broadcast") << Template << "10.1.0.250-10.1.1.5" << "Address Range"
                                                  << "\"ADDRESS RANGE\": 10.1.0.250-10.1.1.5 reaches the broadcast" << "";
        QTest::newRow("range holding the gateway") << Template << "10.1.0.1-10.1.0.9" << "Address Range"
                                                   << "gateway" << "";
        QTest::newRow("no addresses") << Template << "" << "Address Range" << "Give an address range" << "";
        QTest::newRow("password in the server's address") << Template << "10.1.0.20-10.1.0.99" << "Ledger"
                                                          << "password" << "postgresql://bench:secret@127.0.0.1:1/x";
    }
    void setUpRefusedBeforeThePort()
    {
        QFETCH(QByteArray, templateText);
        QFETCH(QString, range);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, ledger);
        openOnPeer();
        BenchWindow *window = bench();
        setUp(window, templateText, range, 1);
        if (!ledger.isEmpty())
            in<QLineEdit>(window, "LedgerTextBox")->setText(ledger);
        QTimer::singleShot(2000, window, [window] { window->stopThen({}); });  // a run refused too late
        window->start();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().title, title);
        QVERIFY2(messages.first().text.contains(text), qPrintable(messages.first().text));
        QVERIFY(!window->isRunning());
        QVERIFY(!QFile::exists(dir.filePath("ledger.csv")));
        QTest::qWait(100);
        QCOMPARE(peer->received(), QByteArray());
    }

    // STOP, or closing the window, while a change is on its way: the
    // device's line is written first, then the run ends.
    void endWaitsForTheLedgerLine_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("STOP") << false;
        QTest::newRow("closing both windows") << true;
    }
    void endWaitsForTheLedgerLine()
    {
        QFETCH(bool, close);
        SimProgram sim;
        QVERIFY(sim.start({"--batch", "2", "--gap-ms", "100", "--pace", "--fault", "alter"}));
        openForm(sim.path);
        BenchWindow *window = bench();
        window->show();
        setUp(window, Template, Range, 0);
        const QString ledger = dir.filePath("ledger.csv");
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (ledgerLines(ledger).contains("4660,wireless,10.1.0.20,4001,sending,")) {
                poll.stop();
                if (!close) {
                    in<QPushButton>(window, "StopCommand")->click();
                    return;
                }
                window->close();
                form->close();  // the main window waits for the run too
            }
        });
        poll.start(2);
        window->start();
        QCOMPARE(ledgerLines(ledger).mid(1), QStringList({"4660,wireless,10.1.0.20,4001,sending,",
                                                          "4660,wireless,10.1.0.20,4002,differs,primaryPort", ""}));
        QCOMPARE(window->isVisible(), !close);
        QTRY_COMPARE(ends, close ? 1 : 0);
        QTRY_COMPARE(rings, 3);  // a failure rings three times
        QCOMPARE(in<QLabel>(window, "CountsLabel")->text(), QString("done 0, failed 1, skipped 0"));
    }

    // An adapter pulled out while the bench waits: said once on the state
    // line, and the run goes on once it is back.
    void lostPortIsSaidOnceAndWaitedFor()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows: the far end of a null-modem pair cannot hang the line up, nor a link stand for a port");
#else
        const QString port = dir.filePath("ttyBENCH");
        SimProgram first, second;
        QVERIFY(first.start({"--batch", "1", "--gap-ms", "100"}));
        QVERIFY(QFile::link(first.path, port));
        openForm(port);
        BenchWindow *window = bench();
        setUp(window, Template, Range, 2);
        QStringList states;
        QTimer comingBack;
        connect(window, &BenchWindow::stateShown, this, [&](const QString &state) {
            states << state;
            // The adapter back after two more requests' time.
            if (state == benchwindow_text::portLost(1) && !comingBack.isActive() && second.path.isEmpty())
                comingBack.start(4500);
        });
        comingBack.setSingleShot(true);
        connect(&comingBack, &QTimer::timeout, this, [&] {
            states << QStringLiteral("(adapter back)");
            if (second.start({"--batch", "1", "--gap-ms", "100", "--model", "wireless-key"}))
                QFile::link(second.path, port);
        });
        connect(window, &BenchWindow::deviceRecorded, this, [&] {
            if (first.process.state() == QProcess::Running) {
                first.end();
                QFile::remove(port);  // the adapter's device node goes with it
            }
        });
        QTimer::singleShot(30000, window, [window] { window->stopThen({}); });
        window->start();
        QVERIFY2(in<QLabel>(window, "CountsLabel")->text() == "done 2, failed 0, skipped 0", qPrintable(states.join(" | ")));
        QCOMPARE(states.count(benchwindow_text::portLost(1)), 1);
        const qsizetype lostAt = states.indexOf(benchwindow_text::portLost(1));
        // Said until the adapter is back, then waited on again.
        const qsizetype backAt = states.indexOf("(adapter back)");
        QVERIFY2(lostAt > 0 && backAt > lostAt && states.indexOf("Waiting for a device on port 1...", lostAt) > backAt,
                 qPrintable(states.join(" | ")));
        QCOMPARE(ledgerLines(dir.filePath("ledger.csv")).filter(",done,"),
                 QStringList({"4660,wireless,10.1.0.20,4001,done,", "7,wireless,10.1.0.21,4001,done,"}));
#endif
    }

    // The ledger on a PostgreSQL server, typed into the ledger field: the
    // pool holds the devices' lines as a file would.
    void serverLedger()
    {
#ifdef Q_OS_WIN
        QSKIP("the test server runs on Linux");
#else
        PgCluster cluster;
        QVERIFY2(cluster.ok(), qPrintable(cluster.error));
        SimProgram sim;
        QVERIFY(sim.start({"--batch", "2", "--gap-ms", "100"}));
        openForm(sim.path);
        BenchWindow *window = bench();
        setUp(window, Template, Range, 2);
        in<QLineEdit>(window, "LedgerTextBox")->setText(cluster.uri());
        connect(window, &BenchWindow::deviceRecorded, this, [&] { sim.control("unplug"); });
        window->start();
        QCOMPARE(messages.size(), 0);
        QProcess exported;
        exported.start(built(RALLON_CLI_PATH), {"ledger", "export", "--ledger", cluster.uri()});
        QVERIFY(exported.waitForFinished(10000));
        QCOMPARE(ledgerLinesOf(exported.readAllStandardOutput()).mid(1), QStringList({"4660,wireless,10.1.0.20,4001,sending,", "4660,wireless,10.1.0.20,4001,done,",
                                            "4661,wireless,10.1.0.21,4001,sending,", "4661,wireless,10.1.0.21,4001,done,",
                                            ""}));
#endif
    }
};

QTEST_MAIN(TestBenchWindow)
#include "test_bench_window.moc"
