// A program whose decoder module is missing (copied without it, or an
// installed one whose module is gone) says so in the strip, as "无音频" is
// said, instead of showing a blank strip. This test's executable has no
// module beside it.
#include "tests/support/fakes.h"
#include "waveform/waveformpanel.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

Q_DECLARE_METATYPE(velmora::DecodeEnd)

class TestMissingDecoder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<DecodeEnd>();
        for (const QString& candidate : waveformDecoderCandidates()) {
            if (QFileInfo::exists(candidate))
                QSKIP(qPrintable(QStringLiteral("a decoder module is installed at ") + candidate));
        }
    }

    void stripSaysTheModuleIsMissing()
    {
        qputenv("XDG_CONFIG_HOME", QByteArray("/nonexistent-config"));
        FakePlayerFactory players;
        FakeSettings settings;
        QWidget form;
        form.resize(600, 300);
        MediaPlayer* player = players.create(&form);
        WaveformPanel panel(form, *player, settings);
        panel.setShown(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        WaveformStrip* strip = panel.strip();
        const QImage blank = strip->grab().toImage();

        QSignalSpy ended(&panel, &WaveformPanel::decodeFinished);
        panel.setMedia(QStringLiteral("/media/talk.mp4"));
        QVERIFY(ended.wait(5000));
        QCOMPARE(ended.last().at(0).value<DecodeEnd>(), DecodeEnd::NoModule);
        QCOMPARE(strip->notice(), QStringLiteral("缺少波形组件，无法显示波形"));
        // The words are drawn in the middle of the strip.
        const QImage said = strip->grab().toImage();
        const QRect middle(strip->width() / 4, strip->height() / 3, strip->width() / 2, strip->height() / 3);
        int changed = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                changed += said.pixel(x, y) != blank.pixel(x, y);
        QVERIFY2(changed > 50, qPrintable(QString::number(changed)));

        // The next media starts without the notice until its decode ends the same way.
        panel.setMedia(QString());
        QVERIFY(strip->notice().isEmpty());
    }
};

QTEST_MAIN(TestMissingDecoder)
#include "test_missing_decoder.moc"
