// What the review form's tests share: small files, the form opened on one
// with its media, and the marking keys.
#pragma once
#include "formats/srtreader.h"
#include "formats/workfiles.h"
#include "review/frmreview.h"
#include "review/problemfilter.h"
#include "review/reviewtablemodel.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/formtest.h"
#include "tests/support/srtcheck.h"
#include "window/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace velmora::test {

// Three entries, the second one too fast to read (10 characters in 1 s).
inline const QByteArray kThree = "1\r\n00:00:01,000 --> 00:00:03,000\r\n第一句\r\n\r\n"
                                 "2\r\n00:00:04,000 --> 00:00:05,000\r\n这一句的字数太多了啊\r\n\r\n"
                                 "3\r\n00:00:06,000 --> 00:00:08,000\r\n第三句\r\n\r\n";

// Five entries: the fourth too fast, the fifth too short.
inline const QByteArray kFive = "1\r\n00:00:01,000 --> 00:00:02,000\r\n第一句\r\n\r\n"
                                "2\r\n00:00:03,000 --> 00:00:04,000\r\n好的，明天见\r\n\r\n"
                                "3\r\n00:00:05,000 --> 00:00:06,000\r\n第三句\r\n\r\n"
                                "4\r\n00:00:07,000 --> 00:00:08,000\r\n第四句第四句第四句第四句\r\n\r\n"
                                "5\r\n00:00:09,000 --> 00:00:09,300\r\n第五句\r\n\r\n";

inline QString cell(FrmReview* f, int row, int column)
{
    return f->model->data(f->model->index(row, column)).toString();
}

class FrmReviewTest : public FormTest {
protected:
    QPointer<FrmReview> form;
    QString dir() const { return env->folder.file(QStringLiteral("files")); }
    FakePlayer* player() const { return env->lastPlayer(); }
    QString journal() const { return env->folder.file(QStringLiteral("review.journal")); }

    // A review of `bytes` as `name`, with a media file of the same base name beside it.
    FrmReview* open(const QByteArray& bytes = kThree, const QString& name = QStringLiteral("film.srt"),
                    bool media = true)
    {
        QDir().mkpath(dir());
        const QString srt = dir() + QLatin1Char('/') + name;
        writeAll(srt, bytes);
        if (media)
            writeAll(dir() + QStringLiteral("/film.mp4"), "not read by the fake player");
        form = new FrmReview(env->services);
        if (!form->openFile(srt))
            return nullptr;
        form->chooseMedia();
        form->show();
        form->activateWindow();
        // Shortcuts reach an active window only.
        if (!QTest::qWaitForWindowActive(form))
            qWarning("the review form did not become active");
        return form;
    }

    // The keys in `down` are held from now on, the others let go.
    void keys(QSet<int> down)
    {
        for (int vk : {kVkF9, kVkF10}) {
            if (!down.contains(vk))
                env->keys.release(vk);
            else
                env->keys.press(vk);
        }
    }

    void closeForm()
    {
        if (form)
            form->discard();
    }
};

} // namespace velmora::test
