#pragma once
#include <QString>

class QApplication;
class QPushButton;
class QWidget;

namespace velmora {

// The declarations that mark the button holding the keyboard focus. A form
// whose buttons carry a style sheet of their own adds them to its own
// `:focus` rule, since a widget's own sheet wins over the application's.
QString focusFrameDeclarations();

// The application-wide look of push and tool buttons: a plain face with a
// thin border, and a strong frame on the focused one. The frame sits in the
// margin the unfocused button leaves, so neither the face nor the caption
// moves when the focus arrives. A focused check box or list wears the same
// frame.
QString buttonStyleSheet();

// Puts buttonStyleSheet() on the whole application.
void applyButtonStyle(QApplication& app);

// The height the platform's own style gives a push button with this caption
// and font; the thin look above alone would make it only as tall as its text.
int nativeButtonHeight(const QPushButton& button);
// Makes every push button inside `root` at least that tall.
void useNativeButtonHeight(QWidget& root);

} // namespace velmora
