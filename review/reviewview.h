#pragma once
#include "formats/srtrules.h"

#include <QString>
#include <vector>

namespace velmora {

// What the re-mark session and the tools ask of the form they work in: the
// table's selection, where to say things, and the form's state they read.
class ReviewView {
public:
    virtual ~ReviewView() = default;

    // The selected entry's row; -1 for none.
    virtual qsizetype selectedRow() const = 0;
    // Every selected row, ascending.
    virtual std::vector<qsizetype> selectedRows() const = 0;
    // The column of the current cell; 0 when there is none.
    virtual int currentColumn() const = 0;
    virtual void selectRow(qsizetype row, int column = -1) = 0;
    // Opens a cell for typing.
    virtual void editCell(qsizetype row, int column) = 0;
    // Brings a row into sight without selecting it.
    virtual void showRow(qsizetype row) = 0;
    // Where the cursor of `row`'s text cell was left, while the entry still
    // holds `text`; -1 otherwise.
    virtual int textCursor(qsizetype row, const QString& text) const = 0;
    virtual void forgetTextCursor() = 0;
    // A line under the help text.
    virtual void showStatus(const QString& text) = 0;
    // A media file is open in the player.
    virtual bool hasMedia() const = 0;
    // The limits the rules use now.
    virtual ReviewLimits limits() const = 0;
};

} // namespace velmora
