#pragma once
#include "platform/services.h"
#include "window/form.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora {

// Step 1 of the timing workflow: the list of subtitle lines.
class FrmSrt_1 final : public Form {
    Q_OBJECT
public:
    explicit FrmSrt_1(const Services& services);
    // Back from step 2: the lines it held, and no question about a kept list.
    FrmSrt_1(const Services& services, const QStringList& lines);

    QLabel* LblTip;
    QLineEdit* TxtLrc;
    QPushButton* CmdAdd;
    QListWidget* ListLrc;
    QPushButton* CmdUp;
    QPushButton* CmdDown;
    QPushButton* CmdDelete;
    QPushButton* CmdClear;
    QPushButton* CmdOpen;
    QPushButton* CmdNext;
    QPushButton* CmdExit;

    bool ForwardExit = false;

    // The list's entries in order.
    QStringList entries() const;

    // One handler per user action; the buttons and Enter in TxtLrc run them.
    void addLine();
    void deleteLine();
    void clearList();
    void moveUp();
    void moveDown();
    void importText();
    void handOver();
    void back();

signals:
    void mainMenuRequested();
    void nextRequested();

protected:
    bool unload() override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The list kept by the last visit, offered back.
    void offerKeptList();
    int selectedIndex() const;
    void setEntries(const QStringList& entries);
    void appendEntries(const QStringList& entries);
    QString workFile(const QString& name) const;

    Services services_;
};

} // namespace velmora
