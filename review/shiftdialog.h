#pragma once
#include <QDialog>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora {

// Which entries "整体平移…" moves.
enum class ShiftScope {
    All, // 全部字幕
    Selected, // 选中的字幕
    FromSelected, // 从选中的一条到末尾
};

// "整体平移": the offset as typed ("+1.250", "-0,5", "00:00:01,250") and the
// entries it applies to. 确定 with an offset that does not read keeps the
// dialog open and says why.
class ShiftDialog final : public QDialog {
    Q_OBJECT
public:
    // `hasSelection`: the choices that need a selected entry are offered.
    ShiftDialog(QWidget* parent, bool hasSelection);

    QLineEdit* TxtOffset;
    QRadioButton* OptAll;
    QRadioButton* OptSelected;
    QRadioButton* OptFromSelected;
    QLabel* LblError;

    // Once accepted: what was chosen.
    qint64 offsetMs() const { return offset_; }
    ShiftScope scope() const;

    void accept() override;

    // The width `edit` needs to show `text` whole inside its frame.
    static int lineEditWidth(const QLineEdit& edit, const QString& text);

private:
    qint64 offset_ = 0;
};

} // namespace velmora
