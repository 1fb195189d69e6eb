#pragma once
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace velmora {

// The one local file a drag carries; empty when it carries none, several, or
// a folder.
QString droppedFile(const QMimeData* data);

// Lets a file dragged from a file manager be dropped on `form`, also where a
// text box of the form would take the drag as text. A drag of one local file
// is taken while `enabled` says yes (always when not given); the drop hands
// the file to `open` once the drag has ended, so a message `open` shows never
// holds up the file manager.
void acceptFileDrops(QWidget* form, std::function<void(const QString&)> open, std::function<bool()> enabled = {});

} // namespace velmora
