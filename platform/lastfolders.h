#pragma once
#include <QString>

namespace velmora {

// The folders the open dialogs last chose from, kept for the run so the next
// dialog of the same kind starts there. Empty: nothing chosen yet.
struct LastFolders {
    QString media; // both workflows' media dialogs
    QString textFile; // the text import of the timing workflow
    QString progress; // resuming a dictation
};

} // namespace velmora
