// The real dialog adapter: its Qt boxes and dialogs, driven from inside their
// own modal loops.
#include "platform/fonts.h"
#include "platform/modal.h"
#include "platform/qtdialogs.h"
#include "window/formtimer.h"
#include "window/mediafiletypes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace velmora;

namespace {

// Runs `act` on the modal dialog the adapter opens, once it is on screen.
void onModal(std::function<void(QWidget*)> act)
{
    // The timer has no parent and is started before the adapter's blocking call; its ticks then
    // run inside that call's modal loop.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        // The first ticks may come before the dialog is shown; those return and wait for the next
        // one 10 ms later.
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        poll->stop();
        // Uses deleteLater rather than delete, because the timer is still inside its own timeout
        // signal.
        poll->deleteLater();
        // The timer is stopped before act runs, so an event loop nested in act, such as a qWait,
        // cannot run the lambda a second time.
        act(w);
    });
    poll->start();
}

void sendKey(QWidget* box, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Where a real key goes: the focused button, which passes it on to the box.
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    // With no focus widget, the box itself receives the key.
    QTest::keyClick(target, key, mods);
}

// A label lays `text` out as it would every character of it: the same size
// as a plain-text label of the same font and wrapping.
bool showsLiterally(const QLabel* label, const QString& text)
{
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(label->wordWrap());
    plain.setFont(label->font());
    plain.setText(text);
    // If the label parsed markup, tags would vanish and entities would shrink to single
    // characters, so its size hint would differ from the plain label's.
    return label->sizeHint() == plain.sizeHint();
}

} // namespace

// Each test arms onModal first and then makes the blocking adapter call; the lambda must close the
// dialog, or that call never returns.
class TestDialogsAdapter : public QObject {
    Q_OBJECT
    QtDialogs dialogs;

private slots:
    // Installs the program's font substitutions before any dialog is built.
    void initTestCase() { installFontSubstitutions(); }

    // Esc, Alt+F4 and a close request leave the restore question open; only a
    // button answers it.
    void answerRequiredBoxIgnoresDismissal_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Alt+F4") << "altf4";
        QTest::newRow("close request") << "close";
    }

    void answerRequiredBoxIgnoresDismissal()
    {
        QFETCH(QString, way);
        // Both answers are tried for each dismissal way, so a box that returned a fixed answer
        // regardless of the button would fail one round.
        for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
            bool stayedOpen = false;
            onModal([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                if (way == QLatin1String("esc"))
                    sendKey(box, Qt::Key_Escape);
                else if (way == QLatin1String("altf4"))
                    sendKey(box, Qt::Key_F4, Qt::AltModifier);
                else
                    box->windowHandle()->close();
                // Gives the dismissal 50 ms to take effect before checking that the box is still
                // visible and still the active modal widget.
                QTest::qWait(50);
                stayedOpen = box->isVisible() && QApplication::activeModalWidget() == box;
                // Clicking the answer is the only thing that ends this message call.
                box->button(answer)->click();
            });
            // MsgDismiss::AnswerRequired is the argument under test; the question text is only
            // content.
            const MsgResult r =
                dialogs.message(nullptr, QStringLiteral("您是否要继续上次未完成的工作？"), MsgIcon::Exclamation,
                                MsgButtons::YesNo, kAppTitle, MsgDismiss::AnswerRequired);
            QVERIFY(stayedOpen);
            QCOMPARE(r, answer == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No);
        }
    }

    // Every other question still takes Esc or a close as 否.
    // (Alt+F4 reaches an ordinary box only as the window manager's close request.)
    void ordinaryQuestionTakesDismissalAsNo_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close request") << "close";
    }

    void ordinaryQuestionTakesDismissalAsNo()
    {
        QFETCH(QString, way);
        onModal([&](QWidget* w) {
            if (way == QLatin1String("esc"))
                sendKey(w, Qt::Key_Escape);
            else
                w->windowHandle()->close();
        });
        const MsgResult r = dialogs.message(nullptr, QStringLiteral("确实要清空歌词重新录入么？"), MsgIcon::Exclamation,
                                            MsgButtons::YesNo);
        // With the default dismissal, Esc or a close request on a Yes/No box gives No.
        QCOMPARE(r, MsgResult::No);
    }

    // A three-way question: each button gives its own answer, Enter the
    // default one, Esc and a close request 取消.
    void threeWayQuestion_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<MsgResult>("expected");
        QTest::newRow("是") << "yes" << MsgResult::Yes;
        QTest::newRow("否") << "no" << MsgResult::No;
        QTest::newRow("取消") << "cancel" << MsgResult::Cancel;
        // MsgDefault::No makes Enter press 否, so the result is No rather than Yes.
        QTest::newRow("Enter") << "enter" << MsgResult::No;
        QTest::newRow("Esc") << "esc" << MsgResult::Cancel;
        QTest::newRow("close request") << "close" << MsgResult::Cancel;
    }

    void threeWayQuestion()
    {
        QFETCH(QString, way);
        QFETCH(MsgResult, expected);
        QStringList captions;
        onModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            // The captions are collected to check that exactly three buttons are shown.
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            if (way == QLatin1String("yes"))
                box->button(QMessageBox::Yes)->click();
            else if (way == QLatin1String("no"))
                box->button(QMessageBox::No)->click();
            else if (way == QLatin1String("cancel"))
                box->button(QMessageBox::Cancel)->click();
            else if (way == QLatin1String("enter"))
                sendKey(box, Qt::Key_Return);
            else if (way == QLatin1String("esc"))
                sendKey(box, Qt::Key_Escape);
            else
                box->windowHandle()->close();
        });
        const MsgResult r = dialogs.message(nullptr, QStringLiteral("是否替换列表中已有的字幕？"), MsgIcon::Question,
                                            MsgButtons::YesNoCancel, kAppTitle, MsgDismiss::Allowed, MsgDefault::No);
        QCOMPARE(r, expected);
        QCOMPARE(captions.size(), 3);
    }

    // 保存 / 不保存 / 取消: each button its own answer; Enter, Esc and a close
    // request keep the work.
    void saveDiscardCancelQuestion_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<MsgResult>("expected");
        QTest::newRow("保存") << "保存" << MsgResult::Save;
        QTest::newRow("不保存") << "不保存" << MsgResult::Discard;
        QTest::newRow("取消") << "取消" << MsgResult::Cancel;
        QTest::newRow("Enter") << "enter" << MsgResult::Cancel;
        QTest::newRow("Esc") << "esc" << MsgResult::Cancel;
        QTest::newRow("close request") << "close" << MsgResult::Cancel;
    }

    void saveDiscardCancelQuestion()
    {
        QFETCH(QString, way);
        QFETCH(MsgResult, expected);
        QStringList captions;
        QString text;
        QString byDefault;
        onModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            text = box->text();
            // Records the default button's caption, or empty if there is none; it must be 取消 so
            // that Enter keeps the work.
            byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                captions << b->text();
                // Rows name a button by its caption; the enter, esc and close rows match none and
                // fall through to the key or close below.
                if (b->text() == way)
                    chosen = b;
            }
            if (chosen)
                chosen->click();
            if (way == QLatin1String("enter"))
                sendKey(box, Qt::Key_Return);
            else if (way == QLatin1String("esc"))
                sendKey(box, Qt::Key_Escape);
            else if (way == QLatin1String("close"))
                box->windowHandle()->close();
        });
        const QString question = QStringLiteral("校对结果尚未保存，确定要放弃吗？");
        QCOMPARE(dialogs.askToSave(nullptr, question), expected);
        QCOMPARE(text, question);
        // Sorted so that only which captions appear is checked, not the order the box lays them
        // out in.
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("不保存"), QStringLiteral("保存"), QStringLiteral("取消")}));
        QCOMPARE(byDefault, QStringLiteral("取消"));
    }

    // Texts that look like markup are shown as they are, in message boxes and
    // in the text prompt.
    void textsShownLiterally_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        // Entities that a rich-text label would render as single '<' characters, and italic tags
        // it would hide.
        const QString markup = QStringLiteral("<b>&lt;&lt;&lt;&lt;&lt;&lt;&lt;&lt;</b>");
        const QString italic = QStringLiteral("<i>xxxxxxxxxxxxxxxx</i>");
        QTest::newRow("message entities") << "message" << markup;
        QTest::newRow("message tags") << "message" << italic;
        QTest::newRow("prompt entities") << "prompt" << markup;
        QTest::newRow("prompt tags") << "prompt" << italic;
    }

    void textsShownLiterally()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        bool literal = false;
        onModal([&](QWidget* w) {
            // A message box's text label has the object name qt_msgbox_label; for the prompt, the
            // first QLabel child found is taken.
            const QLabel* label = kind == QLatin1String("message")
                                      ? w->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))
                                      : w->findChild<QLabel*>();
            QVERIFY(label);
            literal = showsLiterally(label, text);
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->button(QMessageBox::Ok)->click();
            else
                static_cast<QDialog*>(w)->reject();
        });
        if (kind == QLatin1String("message"))
            dialogs.message(nullptr, text, MsgIcon::Exclamation, MsgButtons::Ok);
        else
            dialogs.prompt(nullptr, text, QStringLiteral("请输入字幕"), QString());
        QVERIFY(literal);
    }

    // The type box shows each description once, and the list holds what the
    // description promises.
    void fileDialogFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("text") << QStringLiteral("TXT文本文件 (*.txt)|*.txt")
                              << QStringList{QStringLiteral("TXT文本文件 (*.txt)")}
                              << QStringList{QStringLiteral("a.txt")};
        QTest::newRow("audio: all files")
            << QStringLiteral("音频文件 (*.*)|*.*") << QStringList{QStringLiteral("音频文件 (*.*)")}
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.mp3"), QStringLiteral("noext")};
        // As the media dialogs offer them, entry by entry, byte for byte.
        const QString media = QStringLiteral("*.mp4 *.mkv *.avi *.mov *.webm *.flv *.wmv *.mpg *.ts *.m4v *.mp3 "
                                             "*.wav *.flac *.m4a *.aac *.ogg *.opus *.wma *.ape");
        QTest::newRow("media, then all files")
            << kMediaFileTypes
            << QStringList{QStringLiteral("音、视频文件 (") + media + QLatin1Char(')'), QStringLiteral("所有文件 (*)")}
            << QStringList{QStringLiteral("b.mp3")};
        QTest::newRow("the dictation's media")
            << kDictationMediaFileTypes
            << QStringList{QStringLiteral("音频文件 (") + media + QLatin1Char(')'), QStringLiteral("所有文件 (*)")}
            << QStringList{QStringLiteral("b.mp3")};
        QTest::newRow("progress") << QStringLiteral("Velmora 进度文件 (*.wz)|*.wz")
                                  << QStringList{QStringLiteral("Velmora 进度文件 (*.wz)")} << QStringList{};
        // With no filter the type box is not read, and every file is expected in the list.
        QTest::newRow("no filter") << QString() << QStringList{}
                                   << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.mp3"),
                                                  QStringLiteral("noext")};
    }

    void fileDialogFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        // Three empty files: one matching *.txt, one matching *.mp3 and one with no extension,
        // which only an all-files pattern shows.
        for (const char* name : {"a.txt", "b.mp3", "noext"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString before = QDir::currentPath();
        // The working folder is moved into the temporary folder for the call and restored before
        // any comparison can return early.
        QDir::setCurrent(dir.path());

        QStringList shownTypes, listedFiles;
        onModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            dlg->setDirectory(dir.path());
            if (!filter.isEmpty()) {
                auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                for (int i = 0; i < types->count(); ++i)
                    shownTypes << types->itemText(i);
            }
            auto* view = dlg->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            QVERIFY(view);
            // The folder is read in the background.
            (void)QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= listed.size(); }, 3000);
            QTest::qWait(100);
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                listedFiles << view->model()->index(r, 0, view->rootIndex()).data().toString();
            dlg->reject();
        });
        FileDialogRequest req;
        req.title = QStringLiteral("打开");
        req.filter = filter;
        const std::optional<QString> name = dialogs.showOpen(nullptr, req);
        QDir::setCurrent(before);
        // A cancelled open dialog must give back a value holding an empty name, not an empty
        // optional.
        QCOMPARE(name, std::optional<QString>(QString()));
        if (!filter.isEmpty())
            QCOMPARE(shownTypes, shown);
        listedFiles.sort();
        QCOMPARE(listedFiles, listed);
    }

    // The dialog opens in the folder asked for, a save dialog with the
    // proposed name in its name box, all selected so typing replaces it;
    // with no folder, or one that is gone, in the home folder rather than the
    // working folder.
    void fileDialogStartFolderAndName_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("folder"); // under the test's folder; "-": none asked for
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("home");
        QTest::newRow("save beside media") << true << "影片"
                                           << "第一集.srt" << false;
        QTest::newRow("save, progress") << true << "影片"
                                        << "lesson.final.wz" << false;
        QTest::newRow("save, no name") << true << "影片"
                                       << "" << false;
        QTest::newRow("save, no folder") << true << "-"
                                         << "lesson.srt" << true;
        QTest::newRow("save, folder gone") << true << "gone"
                                           << "lesson.srt" << true;
        QTest::newRow("open, last folder") << false << "影片"
                                           << "" << false;
        QTest::newRow("open, nothing chosen yet") << false << "-"
                                                  << "" << true;
    }

    void fileDialogStartFolderAndName()
    {
        QFETCH(bool, save);
        QFETCH(QString, folder);
        QFETCH(QString, proposed);
        QFETCH(bool, home);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("影片")));
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        FileDialogRequest req;
        if (folder != QLatin1String("-"))
            req.startFolder = dir.filePath(folder);
        req.proposedName = proposed;
        // A row with no folder, or the 'gone' row, which names a folder never created, expects the
        // home folder.
        const QString expectedFolder = home ? QDir::homePath() : req.startFolder;

        QString shownFolder, shownName, typedOver;
        QStringList selected;
        onModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            shownFolder = dlg->directory().absolutePath();
            auto* nameBox = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(nameBox);
            shownName = nameBox->text();
            // The selected text equals the whole proposed name only when all of it is selected;
            // with no name, both are empty.
            typedOver = nameBox->selectedText();
            selected = dlg->selectedFiles();
            dlg->reject();
        });
        std::optional<QString> chosen;
        if (!save)
            chosen = dialogs.showOpen(nullptr, req);
        else if (const std::optional<SaveChoice> saved = dialogs.showSave(nullptr, req))
            chosen = saved->fileName;
        QDir::setCurrent(before);
        // A cancelled save must still return a SaveChoice; if it returned nullopt, `chosen` would
        // stay empty and this check would fail.
        QCOMPARE(chosen, std::optional<QString>(QString()));
        QCOMPARE(shownFolder, expectedFolder);
        QCOMPARE(shownName, proposed);
        QCOMPARE(typedOver, proposed);
        // What 保存 would take with nothing typed: the proposed name in that folder.
        if (save && !proposed.isEmpty())
            QCOMPARE(selected, QStringList{expectedFolder + QLatin1Char('/') + proposed});
    }

    // A save dialog starts on the file type asked for and gives back the one
    // the user left chosen; a cancel gives back the one it started on.
    void saveDialogFileType_data()
    {
        QTest::addColumn<int>("preselected");
        QTest::addColumn<int>("steps"); // Down (+) or Up (-) presses in the type box
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("chosen");
        QTest::newRow("first kept") << 0 << 0 << true << 0;
        QTest::newRow("second kept") << 1 << 0 << true << 1;
        QTest::newRow("first, changed to second") << 0 << 1 << true << 1;
        QTest::newRow("second, changed to first") << 1 << -1 << true << 0;
        QTest::newRow("changed, then cancelled") << 0 << 1 << false << 0;
        // Index 7 is past both types, so the dialog is expected to start on the first.
        QTest::newRow("out of range starts on the first") << 7 << 0 << true << 0;
    }

    void saveDialogFileType()
    {
        QFETCH(int, preselected);
        QFETCH(int, steps);
        QFETCH(bool, accept);
        QFETCH(int, chosen);
        QTemporaryDir dir;
        FileDialogRequest req;
        req.title = QStringLiteral("另存为");
        // Two 'description|pattern' pairs with the same *.srt pattern, so only their positions
        // tell them apart.
        req.filter = QStringLiteral("SRT字幕文件 GBK (*.srt)|*.srt|SRT字幕文件 UTF-8 (*.srt)|*.srt");
        req.fileType = preselected;
        req.startFolder = dir.path();

        QStringList shownTypes;
        QString shownFirst, shownLast;
        onModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            QVERIFY(dlg);
            auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* nameBox = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(types && nameBox);
            for (int i = 0; i < types->count(); ++i)
                shownTypes << types->itemText(i);
            shownFirst = types->currentText();
            // As a user does it: focus on the type box, arrow keys, then the
            // name typed and Enter.
            types->setFocus();
            // The arrow keys change the combo box's current item without opening its popup.
            for (int i = 0; i < std::abs(steps); ++i)
                QTest::keyClick(types, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
            shownLast = types->currentText();
            if (!accept) {
                dlg->reject();
                return;
            }
            nameBox->setFocus();
            // The old name is cleared and the new one typed in, then Return accepts the dialog.
            nameBox->clear();
            QTest::keyClicks(nameBox, QStringLiteral("lesson.srt"));
            QTest::keyClick(nameBox, Qt::Key_Return);
        });
        const std::optional<SaveChoice> result = dialogs.showSave(nullptr, req);
        const QStringList both{QStringLiteral("SRT字幕文件 GBK (*.srt)"), QStringLiteral("SRT字幕文件 UTF-8 (*.srt)")};
        QCOMPARE(shownTypes, both);
        // QStringList::value falls back to the first type for an out-of-range index, so
        // preselected 7 expects the GBK entry.
        QCOMPARE(shownFirst, both.value(preselected, both[0]));
        // The arrows should land on preselected + steps; for example, 0 + 1 gives the UTF-8 entry.
        QCOMPARE(shownLast, both.value(preselected + steps, both[0]));
        QVERIFY(result);
        QCOMPARE(result->fileName,
                 accept ? QDir::toNativeSeparators(dir.filePath(QStringLiteral("lesson.srt"))) : QString());
        // After a cancel, the type reported is the one the dialog started on, even though the
        // arrows moved away: 0 in the 'changed, then cancelled' row.
        QCOMPARE(result->fileType, accept ? chosen : preselected);
    }

    // The font dialog opens on the face the label really shows, so 确定 with
    // nothing touched keeps that face; a cancel leaves the state alone.
    void fontDialogOpensOnRealFace_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("accept");
        QTest::newRow("alias, OK") << kHei << true;
        QTest::newRow("alias, cancel") << kHei << false;
        QTest::newRow("installed family, OK") << QStringLiteral("DejaVu Sans") << true;
    }

    void fontDialogOpensOnRealFace()
    {
        QFETCH(QString, family);
        QFETCH(bool, accept);
        QFont label(family);
        label.setPointSizeF(18);
        // The family the font system actually resolves for the name, which differs from `family`
        // when that is an alias such as kHei.
        const QString face = QFontInfo(label).family();

        FontDialogState state;
        // The flags value is passed through unchanged.
        state.flags = 259;
        state.fontName = family;
        state.fontSize = 18;
        QString opened;
        onModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFontDialog*>(w);
            QVERIFY(dlg);
            opened = QFontInfo(dlg->currentFont()).family();
            if (accept)
                dlg->accept();
            else
                dlg->reject();
        });
        QCOMPARE(dialogs.showFont(nullptr, state), accept);
        QCOMPARE(opened, face);
        // A cancel must leave the name untouched; after OK the name may change, but it must
        // resolve to the same face, which is checked next.
        if (!accept)
            QCOMPARE(state.fontName, family);
        QFont chosen(state.fontName);
        chosen.setPointSizeF(state.fontSize);
        QCOMPARE(QFontInfo(chosen).family(), face);
        // The size and the plain style must survive either way.
        QCOMPARE(state.fontSize, 18.0);
        QVERIFY(!state.bold && !state.italic);
    }

    // While any real box or dialog of the adapter is open, ticks of the
    // forms' timers are dropped; they come back once it is closed.
    void formTicksDroppedWhileOpen_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"message", "question", "open", "save", "font", "prompt"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }

    void formTicksDroppedWhileOpen()
    {
        QFETCH(QString, kind);
        QWidget owner;
        int ticks = 0;
        QTimer* timer = makeFormTimer(&owner, [&] { ++ticks; });
        timer->start();
        // Waits for a first tick, so the timer is known to run before any dialog opens.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 2000);

        int atOpen = -1, beforeClose = -1;
        onModal([&](QWidget* w) {
            atOpen = ticks;
            // During this wait the dialog is open, so no tick may be counted and beforeClose must
            // equal atOpen.
            QTest::qWait(300); // six ticks' worth
            beforeClose = ticks;
            // A message box is closed with its first button; any other dialog is rejected.
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->buttons().constFirst()->click();
            else
                static_cast<QDialog*>(w)->reject();
        });
        FileDialogRequest req;
        FontDialogState font;
        font.fontName = kSong;
        if (kind == QLatin1String("message"))
            dialogs.message(nullptr, QStringLiteral("保存成功！"), MsgIcon::Information, MsgButtons::Ok);
        else if (kind == QLatin1String("question"))
            dialogs.message(nullptr, QStringLiteral("您是否要继续上次未完成的工作？"), MsgIcon::Exclamation,
                            MsgButtons::YesNo, kAppTitle, MsgDismiss::AnswerRequired);
        else if (kind == QLatin1String("open"))
            dialogs.showOpen(nullptr, req);
        else if (kind == QLatin1String("save"))
            dialogs.showSave(nullptr, req);
        else if (kind == QLatin1String("font"))
            dialogs.showFont(nullptr, font);
        else
            dialogs.prompt(nullptr, QStringLiteral("请输入"), QStringLiteral("请输入字幕"), QString());
        QVERIFY(atOpen >= 1);
        QCOMPARE(beforeClose, atOpen);
        // The adapter's modal depth must be back to 0 once the call returns.
        QCOMPARE(modalDepth(), 0);
        const int after = ticks;
        // Once the dialog is closed, ticks must resume within 2 s.
        QTRY_VERIFY_WITH_TIMEOUT(ticks > after, 2000);
    }

    // The line prompt shows a long line whole (60 characters of its font)
    // and its buttons speak Chinese.
    void promptShowsALongLineAndChineseButtons()
    {
        // Sixty copies of the single CJK character 字 (U+5B57).
        const QString line = QString(60, QChar(0x5B57));
        bool fits = false;
        QStringList captions;
        onModal([&](QWidget* w) {
            auto* box = w->findChild<QLineEdit*>();
            // Never left open, whatever fails below.
            QTimer::singleShot(2000, w, [w] { qobject_cast<QDialog*>(w)->reject(); });
            QVERIFY(box);
            // QTest types ASCII only: the line goes in as an input method would put it.
            box->insert(line);
            // The whole line in view: the box is wider than the text it holds.
            fits = box->cursorPosition() == line.size() &&
                   box->fontMetrics().horizontalAdvance(line) + 4 <= box->contentsRect().width();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                captions << b->text();
            qobject_cast<QDialog*>(w)->reject();
        });
        dialogs.prompt(nullptr, QStringLiteral("请输入要在当前行后添加的字幕"), QStringLiteral("请输入字幕"),
                       QString());
        QVERIFY(fits);
        captions.sort();
        // The prompt's only push buttons must be 取消 and 确定.
        QCOMPARE(captions, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
    }

    // Asked by a form that is not on the screen yet, a box opens centred
    // over the program's window that is (the main menu).
    void boxOfAHiddenFormOpensOverTheShownWindow()
    {
        QWidget menu;
        menu.setGeometry(300, 200, 400, 300);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // `loading` is passed as the parent but is never shown, so the box has to be placed over
        // the shown window instead.
        QWidget loading;
        // Starts far off, so the check fails if the lambda never ran.
        QPoint offset(1000, 1000);
        onModal([&](QWidget* w) {
            // Distance between the box's frame centre and the menu's frame centre.
            offset = w->frameGeometry().center() - menu.frameGeometry().center();
            qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click();
        });
        dialogs.message(&loading, QStringLiteral("您是否要继续上次未完成的工作？"), MsgIcon::Exclamation,
                        MsgButtons::YesNo, kAppTitle, MsgDismiss::AnswerRequired);
        // Within the rounding of two halves.
        QVERIFY2(offset.manhattanLength() <= 3, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }
};

// QTEST_MAIN creates a full QApplication, which the widget dialogs in these tests need.
QTEST_MAIN(TestDialogsAdapter)
#include "test_dialogs_adapter.moc"
