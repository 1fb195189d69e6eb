#pragma once
#include "window/twips.h"

#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace velmora {

// One entry of the layout tables. A control entry uses Name, Index, FormName
// and the four places; a form entry uses Name, ScaleHeight and ScaleWidth.
// Every number is in twips.
struct LayoutRecord {
    QString Name;
    std::int32_t Index = 0;
    QString FormName;
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::int32_t ScaleHeight = 0;
    std::int32_t ScaleWidth = 0;
};

// A control at a negative left is parked out of sight; its left is kept
// shifted by this much so that scaling keeps it out of sight.
constexpr std::int32_t OffscreenOffset = 75000;

// The tables live for the whole run and only grow: one form entry per form
// name, made when the form is first laid out, and one entry per control.
const QList<LayoutRecord>& FormTable();
const QList<LayoutRecord>& ControlTable();
int FormCount();
int ControlCount();

// Nearest whole number, halves to even.
double roundHalfEven(double value);

// (inner × 100, to the nearest whole number with halves to even) divided by
// the recorded size, truncated toward zero. Nothing when the recorded size is
// 0 or the percentage does not fit in 32 bits.
std::optional<std::int32_t> scalePercent(double innerTwips, std::int32_t recordedTwips);

// `percent` × `twips` / 100, truncated toward zero; nothing when the result
// does not fit in 32 bits.
std::optional<std::int32_t> scaleTwips(std::int32_t percent, std::int32_t twips);

// The form's current inner size as a percentage of its recorded one; records
// the form first when it has no entry yet. Nothing when it cannot be worked
// out (a recorded size of 0).
std::optional<std::int32_t> HeightPercent(QWidget* form);
std::optional<std::int32_t> WidthPercent(QWidget* form);

// Index of the form's entry in FormTable (exact name), -1 if none.
int FindForm(QWidget* form);
// Appends the form's entry and records every control that has none yet;
// returns the new entry's index.
int RecordForm(QWidget* form);

// Index of the first control entry of `formName` with the control's name and
// index (any index when the control is not an array member), -1 if none.
int FindControl(QWidget* control, const QString& formName);
// Appends the control's entry; returns its index.
int RecordControl(QWidget* control, const QString& formName);

// Places the control from its record at the form's current percentages,
// grown to its caption's height. A control without a record stays where it
// is. False when the pass cannot go on (the percentages cannot be worked out
// or a place does not fit).
bool ScaleControl(QWidget* control, QWidget* form);

// The least height that shows the control's caption whole in its own font
// (every line of a wrapping caption, with the frame of a framed box); 0 for a
// control that shows no caption (a picture, a list, the player).
int captionHeight(const QWidget* control);

// The least width that shows a one-line label's caption whole (with its
// margins) when it is set to the left or the right; 0 for anything else: a
// wrapping caption takes more lines instead, and a button's caption bounds its
// form's least size (see Form::keepLeastSize).
int captionWidth(const QWidget* control);

// Where a control draws its caption, in its parent's coordinates: the text of
// a label or a button, or the whole box of a control that draws a frame round
// its text (a check box, a text box, a choice). Empty when it shows none.
QRect captionInk(const QWidget* control);
// Whether the caption fits its box across: a button's or check box's one
// line, a wrapping caption's longest word, the text of a label set to a side,
// a text box's text.
bool captionFitsAcross(const QWidget* control);

// Grows a control that is shorter than its caption needs: the designed boxes
// fit the faces they were drawn with, and some machines map the same face
// names to fonts with much taller lines. A label set to the top keeps its top,
// one set to the bottom its bottom; anything else keeps its middle. A one-line
// label set to a side and narrower than its caption grows across: one set to
// the left keeps its left, one set to the right its right. A box that would
// then reach past its form's edge moves in.
void growToCaption(QWidget* control);
// Does so for every control of the form.
void fitCaptions(QWidget* form);

// Pixels at the bottom of a form that its proportional layout leaves to
// something else (a strip under the designed controls): the layout records
// and scales against the height above them. 0 unless set.
void setReservedBottom(QWidget* form, int pixels);
int reservedBottom(const QWidget* form);
// The size the layout works on: the inner size, or the least size where the
// window is smaller, less the reserved bottom.
int layoutHeight(const QWidget* form);
int layoutWidth(const QWidget* form);

// A named widget that the layout neither records nor moves (its owner
// places it).
void keepOutOfLayout(QWidget* widget);

// Places every control of a sizable form in proportion to the form's inner
// size, measured against the layout recorded at its first resize. Never
// fails; a pass that cannot go on just stops.
void ResizeControls(QWidget* form);

// The controls the layout looks after, in the form's own child order: named
// child widgets of the form, and named child widgets of named container
// controls (group boxes and plain frames), depth first. Child windows
// (dialogs, menus), unnamed widgets, Qt's own internal widgets ("qt_...") and
// the insides of other controls are not controls.
QList<QWidget*> layoutControls(QWidget* form);

// A control's name and array index: "Line1_3" is member 3 of the array
// "Line1"; any other name is not an array member.
struct ControlKey {
    QString name;
    std::optional<std::int32_t> index;
};
ControlKey controlKey(const QString& objectName);

} // namespace velmora
