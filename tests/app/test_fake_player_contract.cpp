// The fake player keeps the promises the real one keeps (the same table runs
// against libmpv in tests/real/test_real_player.cpp).
#include "tests/support/fakes.h"
#include "tests/support/playercontract.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestFakePlayerContract : public QObject {
    Q_OBJECT
private slots:
    void keepsThePlayerContract_data() { addPlayerContractRows(); }

    void keepsThePlayerContract()
    {
        QFETCH(QString, steps);
        QWidget host;
        FakePlayerFactory players;
        players.configure = [](FakePlayer& p) { p.length = 10; };
        MediaPlayer* p = players.create(&host);
        runPlayerContract(*p, steps, {QStringLiteral("/media/tone.wav"), QString(), 10});
    }
};

QTEST_MAIN(TestFakePlayerContract)
#include "test_fake_player_contract.moc"
