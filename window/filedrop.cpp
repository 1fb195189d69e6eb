/*
 * Lets a form take one local file dragged onto it, including onto its controls that take drops
 * themselves. acceptFileDrops installs one FileDropFilter, owned by the form, on the form and on
 * each child that accepts drops at the time of the call. For each drag event the filter asks
 * droppedFile whether the drag carries exactly one local file that is not a folder. On the drop it
 * passes that file to the open callback once control is back in the event loop.
 */
#include "window/filedrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace velmora {

namespace {

class FileDropFilter final : public QObject {
public:
    FileDropFilter(QWidget* form, std::function<void(const QString&)> open, std::function<bool()> enabled)
        : QObject(form), form_(form), open_(std::move(open)), enabled_(std::move(enabled))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drag = static_cast<QDropEvent*>(event);
        // An empty enabled callback counts as always enabled. A refused drag falls through
        // unaccepted, exactly as one without a file does.
        const QString file = (!enabled_ || enabled_()) ? droppedFile(drag->mimeData()) : QString();
        if (file.isEmpty())
            return QObject::eventFilter(watched, event); // a text box may still take it as text
        // The file stays where it is: copy, never move.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        // Only the drop opens the file; enter and move events just accept, so the cursor shows a
        // copy.
        if (type == QEvent::Drop) {
            QPointer<QWidget> form = form_;
            auto open = open_;
            // With a zero delay, open runs after the drop handler has returned. The QPointer check
            // skips it if the form has been destroyed by then.
            QTimer::singleShot(0, form_, [form, open, file] {
                if (form)
                    open(file);
            });
        }
        // Consuming the event keeps the watched control, such as a text box, from inserting the
        // path as text.
        return true;
    }

private:
    QWidget* form_;
    std::function<void(const QString&)> open_;
    std::function<bool()> enabled_;
};

} // namespace

QString droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    const QString path = urls.constFirst().toLocalFile();
    // A single folder yields an empty string, the same as no file.
    return QFileInfo(path).isDir() ? QString() : path;
}

void acceptFileDrops(QWidget* form, std::function<void(const QString&)> open, std::function<bool()> enabled)
{
    auto* filter = new FileDropFilter(form, std::move(open), std::move(enabled));
    form->setAcceptDrops(true);
    form->installEventFilter(filter);
    // A drop on a control that takes drops itself reaches that control, not
    // the form.
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->acceptDrops())
            w->installEventFilter(filter);
}

} // namespace velmora
