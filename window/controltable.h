#pragma once
#include "platform/fonts.h"
#include "platform/mediaplayer.h"
#include "window/formtimer.h"
#include "window/look.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPoint>
#include <QTimer>

#include <concepts>
#include <functional>
#include <type_traits>

// A form states its controls as a table, one row per control, in the order
// they are made (a later row lies on top of an earlier one):
//
//   buildControls(*this,
//       button(&FrmX::CmdOK, "CmdOK", "确定", {3993, 2463, 900, 345}, kFormFont, Start::Shown, &FrmX::close),
//       timer(&FrmX::Timer1, "Timer1", Ticking::Off, &FrmX::clockTick));
//
// The function that makes a row names the control's kind; the columns are
// the member, name, caption, place in twips, font, start state, handler, and
// an optional look for what the other columns do not say. The handler is
// connected to the kind's natural signal: clicked for buttons, toggled for
// check boxes (a screen reader's toggle never clicks), doubleClicked for a
// DblClickLabel, textChanged for text boxes, the tick for timers.

namespace velmora {

// Left, top, width, height.
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A face and point size by the forms' names; no face keeps the form's font.
struct FontSpec {
    QString family;
    double size = 0;
    bool bold = false;
};
inline const FontSpec kFormFont{};

enum class Start { Shown, Hidden, Disabled, HiddenDisabled };
enum class Ticking { Off, On };

// What a row runs: a member function of the form, or anything callable with it.
template <class F>
using Handler = std::function<void(F&)>;

// A text box handler that runs on Enter instead of on every change.
template <class F>
struct OnEnter {
    Handler<F> run;
};
template <class F, class R>
OnEnter<F> onEnter(R (F::*handler)())
{
    return {handler};
}

template <class W, class M>
using MadeKind = std::conditional_t<std::is_void_v<W>, M, W>;

namespace table_detail {

template <class W>
constexpr auto naturalSignal()
{
    if constexpr (std::is_base_of_v<QCheckBox, W>)
        return &QAbstractButton::toggled;
    else if constexpr (std::is_base_of_v<QAbstractButton, W>)
        return &QAbstractButton::clicked;
    else if constexpr (std::is_base_of_v<DblClickLabel, W>)
        return &DblClickLabel::doubleClicked;
    else if constexpr (std::is_base_of_v<QLineEdit, W>)
        return &QLineEdit::textChanged;
    else if constexpr (std::is_base_of_v<QPlainTextEdit, W>)
        return &QPlainTextEdit::textChanged;
    else
        return nullptr;
}

template <class W>
constexpr bool hasNaturalSignal = !std::is_null_pointer_v<decltype(naturalSignal<W>())>;

template <class W>
void setCaption(W& w, const QString& caption)
{
    if (caption.isEmpty())
        return;
    if constexpr (std::is_base_of_v<QPlainTextEdit, W>)
        w.setPlainText(caption);
    else if constexpr (requires { w.setText(caption); })
        w.setText(caption);
}

void place(QWidget& w, const Twips& place);
void applyFont(QWidget& w, const FontSpec& font);
void applyStart(QWidget& w, Start start);
// Makes each choice the buddy of the label that reads as its spoken name.
void labelChoices(QWidget& form);

template <class F>
void connectTo(auto* sender, auto signal, F& form, const Handler<F>& handler)
{
    QObject::connect(sender, signal, &form, [&form, handler] { handler(form); });
}

} // namespace table_detail

// A widget of kind W held in a member of type M* (M is W or a base of it).
template <class F, class M, class W>
struct ControlRow {
    M* F::*member;
    QString name;
    QString caption;
    Twips place;
    FontSpec font;
    Start start = Start::Shown;
    Handler<F> handler;
    std::function<void(W&)> look;
    bool onEnter = false;

    void build(F& form) const
    {
        auto* w = new W(&form);
        w->setObjectName(name);
        // Before any connection: a hand-over box's first text is no change.
        table_detail::setCaption(*w, caption);
        table_detail::place(*w, place);
        table_detail::applyFont(*w, font);
        if (look)
            look(*w);
        table_detail::applyStart(*w, start);
        if (handler) {
            if constexpr (std::is_base_of_v<QLineEdit, W>) {
                if (onEnter)
                    table_detail::connectTo(w, &QLineEdit::returnPressed, form, handler);
                else
                    table_detail::connectTo(w, &QLineEdit::textChanged, form, handler);
            } else if constexpr (table_detail::hasNaturalSignal<W>) {
                table_detail::connectTo(w, table_detail::naturalSignal<W>(), form, handler);
            }
        }
        form.*member = w;
    }
};

// Any widget. W names the kind when it is not the member's own type, as in
// control<WrapButton>(&F::CmdSave, ...) for a QPushButton member.
template <class W = void, class F, class M, class H = std::nullptr_t>
ControlRow<F, M, MadeKind<W, M>> control(M* F::*member, const QString& name, const QString& caption, Twips place,
                                         const FontSpec& font, Start start, H handler = nullptr,
                                         std::function<void(MadeKind<W, M>&)> look = {})
{
    static_assert(std::is_base_of_v<M, MadeKind<W, M>>, "the member cannot hold this kind");
    static_assert(std::is_null_pointer_v<H> || table_detail::hasNaturalSignal<MadeKind<W, M>>,
                  "this kind of control takes no handler");
    ControlRow<F, M, MadeKind<W, M>> row{member, name, caption, place, font, start, {}, std::move(look)};
    if constexpr (std::is_same_v<H, OnEnter<F>>) {
        row.handler = handler.run;
        row.onEnter = true;
    } else if constexpr (!std::is_null_pointer_v<H>) {
        row.handler = handler;
    }
    return row;
}

// The kinds by name, so that a table reads like the form's list of controls.
template <class W = void, class F, class M, class H = std::nullptr_t>
auto button(M* F::*member, const QString& name, const QString& caption, Twips place, const FontSpec& font, Start start,
            H handler = nullptr, std::function<void(MadeKind<W, M>&)> look = {})
{
    static_assert(std::is_base_of_v<QAbstractButton, MadeKind<W, M>>, "not a button");
    return control<W>(member, name, caption, place, font, start, handler, std::move(look));
}

template <class W = void, class F, class M, class H = std::nullptr_t>
auto label(M* F::*member, const QString& name, const QString& caption, Twips place, const FontSpec& font, Start start,
           H handler = nullptr, std::function<void(MadeKind<W, M>&)> look = {})
{
    static_assert(std::is_base_of_v<QLabel, MadeKind<W, M>>, "not a label");
    return control<W>(member, name, caption, place, font, start, handler, std::move(look));
}

// Single-line (QLineEdit) and multi-line (QPlainTextEdit) text boxes.
template <class W = void, class F, class M, class H = std::nullptr_t>
auto textBox(M* F::*member, const QString& name, const QString& text, Twips place, const FontSpec& font, Start start,
             H handler = nullptr, std::function<void(MadeKind<W, M>&)> look = {})
{
    static_assert(std::is_base_of_v<QLineEdit, MadeKind<W, M>> || std::is_base_of_v<QPlainTextEdit, MadeKind<W, M>>,
                  "not a text box");
    return control<W>(member, name, text, place, font, start, handler, std::move(look));
}

// A check box whose handler runs whenever its state changes: by a click, the
// keyboard, a screen reader or the program. Its caption is also the name
// screen readers say.
template <class F, class H = std::nullptr_t>
auto checkBox(QCheckBox* F::*member, const QString& name, const QString& caption, Twips place, const FontSpec& font,
              Start start, H handler = nullptr, std::function<void(QCheckBox&)> look = {})
{
    return control(member, name, caption, place, font, start, handler, [caption, look](QCheckBox& b) {
        b.setAccessibleName(caption);
        if (look)
            look(b);
    });
}

// A drop-down list of fixed choices, the first one chosen. The handler runs
// when the chosen item changes; `spokenName` is what screen readers say,
// since a combo box has no caption of its own.
template <class F>
struct ChoiceRow {
    QComboBox* F::*member;
    QString name;
    QString spokenName;
    QStringList items;
    Twips place;
    FontSpec font;
    Start start = Start::Shown;
    Handler<F> handler;

    void build(F& form) const
    {
        auto* box = new QComboBox(&form);
        box->setObjectName(name);
        box->addItems(items);
        box->setAccessibleName(spokenName);
        table_detail::place(*box, place);
        table_detail::applyFont(*box, font);
        table_detail::applyStart(*box, start);
        if (handler)
            QObject::connect(box, &QComboBox::currentIndexChanged, &form, [&form, h = handler] { h(form); });
        form.*member = box;
    }
};
template <class F, class H = std::nullptr_t>
ChoiceRow<F> choice(QComboBox* F::*member, const QString& name, const QString& spokenName, const QStringList& items,
                    Twips place, const FontSpec& font, Start start, H handler = nullptr)
{
    ChoiceRow<F> row{member, name, spokenName, items, place, font, start, {}};
    if constexpr (!std::is_null_pointer_v<H>)
        row.handler = handler;
    return row;
}

template <class W = void, class F, class M>
auto listBox(M* F::*member, const QString& name, Twips place, const FontSpec& font, Start start,
             std::function<void(MadeKind<W, M>&)> look = {})
{
    static_assert(std::is_base_of_v<QAbstractItemView, MadeKind<W, M>>, "not a list box");
    return control<W>(member, name, QString(), place, font, start, nullptr, std::move(look));
}

// A picture box: the picture at its own size in the box's top left corner.
template <class W = void, class F, class M, class H = std::nullptr_t>
auto picture(M* F::*member, const QString& name, const QPixmap& pixmap, Twips place, Start start, H handler = nullptr)
{
    static_assert(std::is_base_of_v<QLabel, MadeKind<W, M>>, "a picture is shown by a label");
    return control<W>(member, name, QString(), place, kFormFont, start, handler,
                      [pixmap](QLabel& l) { l.setPixmap(pixmap); });
}

// An image stretched to its box, under every other control of the form:
// the form's background picture.
template <class F>
struct ImageRow {
    QLabel* F::*member;
    QString name;
    QPixmap pixmap;
    Twips place;

    void build(F& form) const
    {
        auto* l = new QLabel(&form);
        l->setObjectName(name);
        table_detail::place(*l, place);
        l->setPixmap(pixmap);
        l->setScaledContents(true);
        l->lower();
        form.*member = l;
    }
};
template <class F>
ImageRow<F> image(QLabel* F::*member, const QString& name, const QPixmap& pixmap, Twips place)
{
    return {member, name, pixmap, place};
}

// A horizontal line `width` pixels thick from `from` to `to` (twips).
template <class F>
struct LineRow {
    QFrame* F::*member;
    QString name;
    QPoint from;
    QPoint to;
    QColor colour;
    int width;

    void build(F& form) const;
};
QFrame* makeLine(QWidget* form, const QString& name, QPoint from, QPoint to, const QColor& colour, int width);
template <class F>
void LineRow<F>::build(F& form) const
{
    form.*member = makeLine(&form, name, from, to, colour, width);
}
template <class F>
LineRow<F> line(QFrame* F::*member, const QString& name, QPoint from, QPoint to, const QColor& colour, int width)
{
    return {member, name, from, to, colour, width};
}

// The embedded media player, made by the form's player factory.
template <class F>
struct PlayerRow {
    MediaPlayer* F::*member;
    QString name;
    Twips place;
    PlayerFactory& players;

    void build(F& form) const
    {
        MediaPlayer* p = players.create(&form);
        p->widget()->setObjectName(name);
        table_detail::place(*p->widget(), place);
        form.*member = p;
    }
};
template <class F>
PlayerRow<F> player(MediaPlayer* F::*member, const QString& name, Twips place, PlayerFactory& players)
{
    return {member, name, place, players};
}

// A 50 ms form timer (see makeFormTimer) running its handler at each tick.
template <class F>
struct TimerRow {
    QTimer* F::*member;
    QString name;
    Ticking ticking;
    Handler<F> handler;

    void build(F& form) const
    {
        QTimer* t = makeFormTimer(&form, [&form, h = handler] { h(form); });
        t->setObjectName(name);
        if (ticking == Ticking::On)
            t->start();
        form.*member = t;
    }
};
template <class F, class H>
TimerRow<F> timer(QTimer* F::*member, const QString& name, Ticking ticking, H handler)
{
    return {member, name, ticking, Handler<F>(handler)};
}

// Makes every row's control on `form`, in table order. A label that reads
// as a choice's spoken name ("速度：" for "速度") is made the label of that
// choice: Qt on Linux gives the accessibility bus a choice's chosen item as
// its name, and screen readers there say the label whose buddy it is.
template <class F, class... Rows>
void buildControls(F& form, const Rows&... rows)
{
    (rows.build(form), ...);
    table_detail::labelChoices(form);
}

} // namespace velmora
