// The three line labels of the timing step show each line as the text it is:
// tags, entities and runs of blanks stay literal and the marking colours hold.
// A line naming an image must never make the form read a file; the row with a
// FIFO nobody writes to would hang, so this executable has a short timeout.
#include "platform/fonts.h"
#include "tests/support/fakes.h"
#include "tests/support/formtest.h"
#include "tests/support/testtexts.h"
#include "timing/frmsrt2.h"
#include "window/form.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStringEncoder>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace velmora;
using namespace velmora::test;

namespace {

const QColor kGrey(0xC0, 0xC0, 0xC0);
const QColor kBlack(0, 0, 0);

// The label's own painting on white.
QImage shown(QLabel* label)
{
    QImage img(label->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    label->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
    return img;
}

// The text drawn literally by QPainter, as the label should show it.
QImage literal(QLabel* label, const QString& text, const QColor& colour)
{
    QImage img(label->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(label->font());
    p.setPen(colour);
    p.drawText(label->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextForceLeftToRight, text);
    return img;
}

// Empty when the label shows `text` literally in `colour`, else what differs.
QString differs(QLabel* label, const QString& text, const QColor& colour)
{
    const QImage got = shown(label);
    const QImage want = literal(label, text, colour);
    if (label->text() != text)
        return QStringLiteral("%1 holds \"%2\"").arg(label->objectName(), label->text());
    int coloured = 0;
    int wrong = 0;
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb g = got.pixel(x, y);
            coloured += qRed(g) != qGreen(g) || qGreen(g) != qBlue(g);
            wrong += g != want.pixel(x, y);
        }
    if (coloured == 0 && wrong == 0)
        return QString();
    return QStringLiteral("%1: %2 pixels differ from the literal text, %3 pixels in colour")
        .arg(label->objectName())
        .arg(wrong)
        .arg(coloured);
}

} // namespace

class TestFrmSrt2Labels : public FormTest {
    Q_OBJECT

    void hotkey(FrmSrt_2* f, int vk)
    {
        (void)f;
        env->keys.press(vk);
        env->keys.release(vk);
    }

private slots:
    void initTestCase() { QApplication::setFont(formFont(kSong, 9)); }

    void init() { startFormTest(); }
    void cleanup() { endFormTest(); }

    void linesShownLiterally_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("plain words") << QStringLiteral("plain words 你好");
        QTest::newRow("italic tags") << QStringLiteral("<i>x</i>");
        QTest::newRow("font colour") << QStringLiteral("<font color=red>red</font>");
        QTest::newRow("line break tag") << QStringLiteral("a<br>b");
        QTest::newRow("two blanks") << QStringLiteral("a  b");
        QTest::newRow("two blanks beside a tag") << QStringLiteral("a  b<br>");
        QTest::newRow("entity") << QStringLiteral("&lt;");
        // %1: a FIFO that nobody writes to; reading it would never end.
        QTest::newRow("image from a FIFO") << QStringLiteral("<img src=\"%1\">");
    }

    void linesShownLiterally()
    {
        QFETCH(QString, line);
        if (line.contains(QLatin1String("%1"))) {
            const QString fifo = env->folder.file(QStringLiteral("picture.fifo"));
            QVERIFY(makeFifo(fifo));
            line = line.arg(fifo);
        }
        QStringEncoder gbk("GBK");
        const QByteArray handOver = gbk(line + QStringLiteral("\r\n"));
        QVERIFY(!gbk.hasError());
        writeAll(env->folder.file(QStringLiteral("makesrt.tmp")), handOver.repeated(3));
        auto* f = new FrmSrt_2(env->services);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        QCOMPARE(f->timing.LineCount, qint64(3));

        // Waiting for the start: current and next line grey.
        QVERIFY(f->Label1->text().isEmpty());
        QCOMPARE(differs(f->Label2, line, kGrey), QString());
        QCOMPARE(differs(f->Label3, line, kGrey), QString());

        // F9: the current line turns black.
        hotkey(f, kVkF9);
        QCOMPARE(differs(f->Label2, line, kBlack), QString());
        QCOMPARE(differs(f->Label3, line, kGrey), QString());

        // F10: the lines move up, all grey again.
        hotkey(f, kVkF10);
        QCOMPARE(differs(f->Label1, line, kGrey), QString());
        QCOMPARE(differs(f->Label2, line, kGrey), QString());
        QCOMPARE(differs(f->Label3, line, kGrey), QString());
    }
};

QTEST_MAIN(TestFrmSrt2Labels)
#include "test_frmsrt2_labels.moc"
