#include "window/layout.h"

#include "window/look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

QList<LayoutRecord>& forms()
{
    static QList<LayoutRecord> table;
    return table;
}

QList<LayoutRecord>& controls()
{
    static QList<LayoutRecord> table;
    return table;
}

std::optional<std::int32_t> fit32(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool isContainer(const QWidget* w)
{
    // Only widgets made to hold other controls; a subclassed widget (the
    // player, a text box) keeps its insides to itself.
    return qobject_cast<const QGroupBox*>(w) || std::strcmp(w->metaObject()->className(), "QFrame") == 0;
}

const char* const kOutsideLayout = "velmoraOutsideLayout";
const char* const kReservedBottom = "velmoraReservedBottom";

void collectControls(QWidget* parent, QList<QWidget*>& out)
{
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->property(kOutsideLayout).toBool())
            continue;
        out.append(w);
        if (isContainer(w))
            collectControls(w, out);
    }
}

const QString kShowWatcherName = QStringLiteral("qt_velmora_layout_show_watcher");

// Qt delivers a hidden form's pending resize before the form shows; when
// something has already taken it while the form was hidden, no resize comes
// at the show. This catches the show instead, once.
class ShowWatcher final : public QObject {
public:
    explicit ShowWatcher(QWidget* form) : QObject(form), form_(form)
    {
        setObjectName(kShowWatcherName);
        form->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && event->type() == QEvent::Show) {
            form_->removeEventFilter(this);
            deleteLater();
            ResizeControls(form_);
        }
        return false;
    }

private:
    QWidget* form_;
};

} // namespace

const QList<LayoutRecord>& FormTable() { return forms(); }
const QList<LayoutRecord>& ControlTable() { return controls(); }
int FormCount() { return int(forms().size()); }
int ControlCount() { return int(controls().size()); }

double roundHalfEven(double value)
{
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff < 0.5)
        return down;
    if (diff > 0.5)
        return down + 1;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

std::optional<std::int32_t> scalePercent(double innerTwips, std::int32_t recordedTwips)
{
    if (recordedTwips == 0 || !std::isfinite(innerTwips))
        return std::nullopt;
    const double hundredfold = roundHalfEven(innerTwips * 100.0);
    if (std::fabs(hundredfold) > 9.0e15)
        return std::nullopt;
    return fit32(static_cast<std::int64_t>(hundredfold) / recordedTwips);
}

std::optional<std::int32_t> scaleTwips(std::int32_t percent, std::int32_t twips)
{
    return fit32(std::int64_t(percent) * twips / 100);
}

int FindForm(QWidget* form)
{
    const QString name = form->objectName();
    const QList<LayoutRecord>& table = forms();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].Name == name)
            return i;
    return -1;
}

int RecordForm(QWidget* form)
{
    LayoutRecord entry;
    entry.Name = form->objectName();
    entry.ScaleHeight = pixelsToTwips(layoutHeight(form));
    entry.ScaleWidth = pixelsToTwips(layoutWidth(form));
    const int index = FormCount();
    forms().append(entry);
    for (QWidget* control : layoutControls(form))
        if (FindControl(control, entry.Name) == -1)
            RecordControl(control, entry.Name);
    return index;
}

int FindControl(QWidget* control, const QString& formName)
{
    const ControlKey key = controlKey(control->objectName());
    const QList<LayoutRecord>& table = controls();
    for (int i = 0; i < table.size(); ++i) {
        const LayoutRecord& r = table[i];
        if (r.FormName == formName && r.Name == key.name && (!key.index || r.Index == *key.index))
            return i;
    }
    return -1;
}

int RecordControl(QWidget* control, const QString& formName)
{
    const ControlKey key = controlKey(control->objectName());
    LayoutRecord entry;
    entry.Name = key.name;
    entry.Index = key.index.value_or(0);
    entry.FormName = formName;
    const QRect g = control->geometry();
    entry.Top = pixelsToTwips(g.y());
    entry.Left = pixelsToTwips(g.x());
    if (entry.Left < 0)
        entry.Left += OffscreenOffset;
    entry.Height = pixelsToTwips(g.height());
    entry.Width = pixelsToTwips(g.width());
    const int index = ControlCount();
    controls().append(entry);
    return index;
}

namespace {
std::optional<std::int32_t> percentOf(QWidget* form, bool height)
{
    int i = FindForm(form);
    if (i == -1)
        i = RecordForm(form);
    const LayoutRecord& r = forms()[i];
    return height ? scalePercent(pixelsToTwips(layoutHeight(form)), r.ScaleHeight)
                  : scalePercent(pixelsToTwips(layoutWidth(form)), r.ScaleWidth);
}
} // namespace

void setReservedBottom(QWidget* form, int pixels) { form->setProperty(kReservedBottom, std::max(0, pixels)); }

int reservedBottom(const QWidget* form) { return form->property(kReservedBottom).toInt(); }

// A window made smaller than its least size (a window manager that ignores
// the least size, or none at all) keeps the least size's layout, cut off at
// the window's edge, rather than one whose captions run together.
int layoutHeight(const QWidget* form)
{
    return std::max(0, std::max(form->height(), form->minimumHeight()) - reservedBottom(form));
}

int layoutWidth(const QWidget* form) { return std::max(form->width(), form->minimumWidth()); }

void keepOutOfLayout(QWidget* widget) { widget->setProperty(kOutsideLayout, true); }

std::optional<std::int32_t> HeightPercent(QWidget* form) { return percentOf(form, true); }
std::optional<std::int32_t> WidthPercent(QWidget* form) { return percentOf(form, false); }

bool ScaleControl(QWidget* control, QWidget* form)
{
    const std::optional<std::int32_t> hp = HeightPercent(form);
    if (!hp)
        return false;
    const std::optional<std::int32_t> wp = WidthPercent(form);
    if (!wp)
        return false;

    const int i = FindControl(control, form->objectName());
    if (i == -1)
        return true; // made after the form was recorded: left where it is
    const LayoutRecord r = controls()[i];

    const std::optional<std::int32_t> left = scaleTwips(*wp, r.Left);
    const std::optional<std::int32_t> top = scaleTwips(*hp, r.Top);
    const std::optional<std::int32_t> width = scaleTwips(*wp, r.Width);
    const std::optional<std::int32_t> height = scaleTwips(*hp, r.Height);
    if (!left || !top || !width || !height)
        return false;
    std::int64_t x = *left;
    if (control->x() < 0) {
        // Parked out of sight. Shrinking takes it further out with the
        // shifted left; growing must not bring it back into view, so it never
        // comes further right than its own left scaled like its width.
        const std::optional<std::int32_t> own = scaleTwips(*wp, r.Left - OffscreenOffset);
        if (!own)
            return false;
        x = std::min<std::int64_t>(x - OffscreenOffset, *own);
    }

    const int l = px(x);
    const int t = px(*top);
    const int w = px(*width);
    const int h = px(*height);
    // A control that refuses a size still takes the place (and the width).
    control->setGeometry(l, t, w, h);
    control->setGeometry(l, t, w, control->height());
    control->move(l, t);
    growToCaption(control);
    return true;
}

namespace {
// The buttons' style keeps a margin, a border and padding round the caption;
// a caption may use the padding but no more.
constexpr int kButtonContentsInset = 4;
constexpr int kButtonFrameWidth = 6;
// A check box's caption comes after its indicator.
constexpr int kCheckIndicatorWidth = 24;
constexpr int kTextBoxFrameWidth = 8;

int textFlags(const QLabel* l) { return int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0); }
int buttonTextFlags(const QPushButton* b)
{
    return Qt::AlignCenter | (dynamic_cast<const WrapButton*>(b) ? Qt::TextWordWrap : 0);
}
// Where the caption is laid out, and a wrapping one broken into lines.
QRect buttonContents(const QPushButton* b)
{
    return b->rect().adjusted(kButtonContentsInset, 0, -kButtonContentsInset, 0);
}
} // namespace

int captionHeight(const QWidget* control)
{
    // A framed box gives its frame a pixel at the top and the bottom.
    constexpr int frame = 2;
    const QFontMetrics fm = control->fontMetrics();
    if (const auto* l = qobject_cast<const QLabel*>(control)) {
        if (l->text().isEmpty() || !l->pixmap().isNull())
            return 0;
        const QRect box = l->contentsRect();
        return fm.boundingRect(box, textFlags(l), l->text()).height() + l->height() - box.height();
    }
    if (qobject_cast<const QCheckBox*>(control))
        return fm.height();
    if (const auto* b = qobject_cast<const QPushButton*>(control)) {
        if (b->text().isEmpty())
            return 0;
        return fm.boundingRect(buttonContents(b), buttonTextFlags(b), b->text()).height() + frame;
    }
    if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QLineEdit*>(control))
        return fm.height() + frame;
    return 0;
}

int captionWidth(const QWidget* control)
{
    // A centred caption spills evenly into the side bearings of its first and
    // last letters; one set to a side loses its far end.
    const auto* l = qobject_cast<const QLabel*>(control);
    if (!l || l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull() || (l->alignment() & Qt::AlignHCenter))
        return 0;
    // Lines broken by the text itself count one by one.
    return l->fontMetrics().size(0, l->text()).width() + l->width() - l->contentsRect().width();
}

QRect captionInk(const QWidget* control)
{
    const QFontMetrics fm = control->fontMetrics();
    QRect ink;
    if (const auto* l = qobject_cast<const QLabel*>(control)) {
        if (l->text().isEmpty() || !l->pixmap().isNull())
            return {};
        const QRect box = l->contentsRect();
        ink = fm.boundingRect(box, textFlags(l), l->text()) & box;
    } else if (const auto* b = qobject_cast<const QPushButton*>(control)) {
        if (b->text().isEmpty())
            return {};
        ink = fm.boundingRect(buttonContents(b), buttonTextFlags(b), b->text()) & b->rect();
    } else if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QComboBox*>(control) ||
               qobject_cast<const QLineEdit*>(control)) {
        ink = control->rect();
    }
    return ink.translated(control->pos());
}

bool captionFitsAcross(const QWidget* control)
{
    const QFontMetrics fm = control->fontMetrics();
    if (const auto* l = qobject_cast<const QLabel*>(control)) {
        if (l->text().isEmpty() || !l->pixmap().isNull())
            return true;
        if (l->alignment() & Qt::AlignHCenter)
            return true;
        const QRect box = l->contentsRect();
        return fm.boundingRect(box, textFlags(l), l->text()).width() <= box.width();
    }
    if (const auto* c = qobject_cast<const QCheckBox*>(control))
        return fm.horizontalAdvance(c->text()) + kCheckIndicatorWidth <= c->width();
    // A text box clips its text inside its frame and margins (a time code
    // keeps its length).
    if (const auto* e = qobject_cast<const QLineEdit*>(control))
        return fm.horizontalAdvance(e->text()) + kTextBoxFrameWidth <= e->width();
    if (const auto* b = qobject_cast<const QPushButton*>(control)) {
        if (b->text().isEmpty())
            return true;
        return fm.boundingRect(buttonContents(b), buttonTextFlags(b), b->text()).width() <=
               b->width() - kButtonFrameWidth;
    }
    return true;
}

void growToCaption(QWidget* control)
{
    // A Qt layout gives its controls their own size already.
    if (control->parentWidget() && control->parentWidget()->layout())
        return;
    QRect g = control->geometry();
    const int extra = captionHeight(control) - control->height();
    const int wider = captionWidth(control) - control->width();
    if (extra <= 0 && wider <= 0)
        return;
    const auto* label = qobject_cast<const QLabel*>(control);
    const Qt::Alignment align = label ? label->alignment() : Qt::AlignCenter;
    if (extra > 0) {
        if (align & Qt::AlignTop)
            g.setBottom(g.bottom() + extra);
        else if (align & Qt::AlignBottom)
            g.setTop(g.top() - extra);
        else
            g.adjust(0, -extra / 2, 0, extra - extra / 2);
    }
    if (wider > 0) {
        if (align & Qt::AlignRight)
            g.setLeft(g.left() - wider);
        else
            g.setRight(g.right() + wider);
    }
    // Still inside its form (above a reserved strip): a grown box at the edge
    // moves in rather than past it.
    if (const QWidget* parent = control->parentWidget()) {
        g.moveBottom(std::min(g.bottom(), layoutHeight(parent) - 1));
        g.moveTop(std::max(g.top(), 0));
        if (wider > 0) {
            g.moveRight(std::min(g.right(), layoutWidth(parent) - 1));
            g.moveLeft(std::max(g.left(), 0));
        }
    }
    control->setGeometry(g);
}

void fitCaptions(QWidget* form)
{
    for (QWidget* control : layoutControls(form))
        growToCaption(control);
}

void ResizeControls(QWidget* form)
{
    if (!form)
        return;
    // The reference layout is the one the form shows with. Resizes before the
    // form has been asked to show (while it is being built, or grabbed while
    // hidden) and while it is hidden are not laid out: the pending resize that
    // Qt sends while showing the form (already not hidden, but neither visible
    // nor created yet) makes the records. Should something have taken that
    // resize earlier, the show itself starts the pass.
    if (!form->testAttribute(Qt::WA_WState_ExplicitShowHide) || form->isHidden()) {
        if (!form->findChild<QObject*>(kShowWatcherName, Qt::FindDirectChildrenOnly))
            new ShowWatcher(form);
        return;
    }
    for (QWidget* control : layoutControls(form))
        if (!ScaleControl(control, form))
            return;
}

QList<QWidget*> layoutControls(QWidget* form)
{
    QList<QWidget*> out;
    collectControls(form, out);
    return out;
}

ControlKey controlKey(const QString& objectName)
{
    static const QRegularExpression arrayMember(QStringLiteral("^(.+)_(\\d{1,9})$"));
    const QRegularExpressionMatch m = arrayMember.match(objectName);
    if (m.hasMatch())
        return {m.captured(1), m.captured(2).toInt()};
    return {objectName, std::nullopt};
}

} // namespace velmora
