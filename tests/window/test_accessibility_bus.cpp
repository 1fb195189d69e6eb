// The forms as a screen reader sees them: each form is shown by a host
// process (shoot_forms --show) on a private session bus with the
// accessibility bus and its registry, and this test finds the form's
// controls over D-Bus by the names a person would say, with the roles of
// their kinds, and presses and toggles them there. The test starts itself
// under dbus-run-session, so it never reaches the user's buses.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// Where an accessible object lives: its owner's name on the accessibility bus and its path.
struct AccessibleRef {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& arg, const AccessibleRef& ref)
{
    arg.beginStructure();
    arg << ref.service << ref.path;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, AccessibleRef& ref)
{
    arg.beginStructure();
    arg >> ref.service >> ref.path;
    arg.endStructure();
    return arg;
}

// One action of the Action interface: name, description, key binding.
struct AccessibleAction {
    QString name;
    QString description;
    QString keyBinding;
};

QDBusArgument& operator<<(QDBusArgument& arg, const AccessibleAction& a)
{
    arg.beginStructure();
    arg << a.name << a.description << a.keyBinding;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, AccessibleAction& a)
{
    arg.beginStructure();
    arg >> a.name >> a.description >> a.keyBinding;
    arg.endStructure();
    return arg;
}

// A relation of an object to others: its AT-SPI type and the objects.
struct AccessibleRelation {
    uint type = 0;
    QList<AccessibleRef> targets;
};

QDBusArgument& operator<<(QDBusArgument& arg, const AccessibleRelation& r)
{
    arg.beginStructure();
    arg << r.type << r.targets;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, AccessibleRelation& r)
{
    arg.beginStructure();
    arg >> r.type >> r.targets;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(AccessibleRef)
Q_DECLARE_METATYPE(AccessibleAction)
Q_DECLARE_METATYPE(AccessibleRelation)

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAction = QStringLiteral("org.a11y.atspi.Action");
const QString kTable = QStringLiteral("org.a11y.atspi.Table");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
const int kCallTimeoutMs = 5000;

// AT-SPI's AtspiRelationType: the targets are labels of the object.
constexpr uint kRelationLabelledBy = 2;

// Bits of the state set (AT-SPI's AtspiStateType).
constexpr int kStateChecked = 4;
constexpr int kStateEnabled = 8;

// The control kinds as the host names them, which are also the AT-SPI role
// names a screen reader gets; a tool button is a push button there.
QString roleOfKind(const QString& kind)
{
    return kind == QLatin1String("tool button") ? QStringLiteral("push button") : kind;
}

// A control as the host reports it from inside its process.
struct Control {
    QString kind;
    QString objectName;
    QString name;
    bool enabled = false;
    bool checked = false;
    bool shown = false;
};

// One form shown by shoot_forms --show, with accessibility on.
class FormHost {
public:
    ~FormHost()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    bool start(const QString& form, const QTemporaryDir& runtime, QString* why)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("VELMORA_FORM_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(VELMORA_SHOOT_FORMS), {QStringLiteral("--show"), form});
        if (!process_.waitForStarted(10000)) {
            *why = QStringLiteral("the host did not start");
            return false;
        }
        const QString first = readLine(20000);
        if (first != QLatin1String("ready")) {
            *why = QStringLiteral("the host did not show %1 (%2)").arg(form, first);
            return false;
        }
        return true;
    }

    qint64 pid() const { return process_.processId(); }

    // What the form holds now, seen from inside its process.
    QList<Control> controls()
    {
        process_.write("list\n");
        QList<Control> list;
        for (QString line = readLine(10000); !line.isNull() && line != QLatin1String("end"); line = readLine(10000)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() == 6)
                list.append({f[0], f[1], f[2], f[3] == QLatin1String("1"), f[4] == QLatin1String("1"),
                             f[5] == QLatin1String("1")});
        }
        return list;
    }

    // Puts the form's player at `seconds` of a two-minute media.
    void setPlayerTime(double seconds)
    {
        process_.write("time " + QByteArray::number(seconds) + '\n');
        while (true) {
            const QString line = readLine(10000);
            if (line.isNull() || line == QLatin1String("end"))
                return;
        }
    }

    // What the switches have done that a person sees ("strip", "snap"), on or off.
    QMap<QString, bool> effects()
    {
        process_.write("effects\n");
        QMap<QString, bool> seen;
        for (QString line = readLine(10000); !line.isNull() && line != QLatin1String("end"); line = readLine(10000)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() == 2)
                seen.insert(f[0], f[1] == QLatin1String("1"));
        }
        return seen;
    }

    std::optional<Control> control(const QString& kind, const QString& name)
    {
        for (const Control& c : controls()) {
            if (c.kind == kind && c.name == name)
                return c;
        }
        return std::nullopt;
    }

private:
    QString readLine(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!process_.canReadLine()) {
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return QString();
            process_.waitForReadyRead(100);
        }
        return QString::fromUtf8(process_.readLine()).chopped(1);
    }

    QProcess process_;
};

// An accessible object with what a screen reader first asks of it.
struct Node {
    AccessibleRef ref;
    QString role;
    QString name;
    QList<uint> states;
    // The names of the labels that name it (asked of choices only).
    QStringList labels;

    // Whether a screen reader calls it `spoken`: by its name or, as Qt
    // names a choice by its current item on Linux, by the label beside it
    // (said without its colon).
    bool calledBy(const QString& spoken) const
    {
        if (name == spoken)
            return true;
        return std::any_of(labels.begin(), labels.end(), [&](QString label) {
            if (label.endsWith(QChar(0xFF1A)) || label.endsWith(QLatin1Char(':')))
                label.chop(1);
            return label == spoken;
        });
    }

    bool has(int state) const
    {
        const int word = state / 32;
        return word < states.size() && (states[word] & (1u << (state % 32)));
    }
};

class AccessibilityBus {
public:
    // Starts the accessibility bus through the session bus and turns
    // accessibility on, as a screen reader does when it starts.
    bool connect(QString* why)
    {
        QDBusConnection session = QDBusConnection::sessionBus();
        QDBusMessage ask =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage address = session.call(ask, QDBus::Block, 20000);
        if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
            *why = QStringLiteral("no accessibility bus: ") + address.errorMessage();
            return false;
        }
        QDBusMessage enable =
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        enable.setArguments(
            {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
        const QDBusMessage enabled = session.call(enable, QDBus::Block, kCallTimeoutMs);
        if (enabled.type() != QDBusMessage::ReplyMessage) {
            *why = QStringLiteral("cannot turn accessibility on: ") + enabled.errorMessage();
            return false;
        }
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address.arguments().first().toString(), QStringLiteral("a11y")));
        if (!bus_->isConnected()) {
            *why = QStringLiteral("cannot connect to the accessibility bus: ") + bus_->lastError().message();
            return false;
        }
        return true;
    }

    void disconnect()
    {
        bus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    }

    // The application object of the process `pid`, once it has joined the registry.
    std::optional<AccessibleRef> application(qint64 pid, int timeoutMs = 15000)
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            for (const AccessibleRef& app : children({kRegistry, QDBusObjectPath(kRoot)})) {
                QDBusMessage ask = QDBusMessage::createMethodCall(
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
                ask.setArguments({app.service});
                const QDBusMessage owner = bus_->call(ask, QDBus::Block, kCallTimeoutMs);
                if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toLongLong() == pid)
                    return app;
            }
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }

    // Every object under `root`, depth first.
    QList<Node> tree(const AccessibleRef& root)
    {
        QList<Node> nodes;
        QList<AccessibleRef> todo{root};
        while (!todo.isEmpty() && nodes.size() < 5000) {
            const AccessibleRef ref = todo.takeFirst();
            nodes.append(node(ref));
            todo = children(ref) + todo;
        }
        return nodes;
    }

    Node node(const AccessibleRef& ref)
    {
        Node n{ref, {}, {}, {}, {}};
        n.role = call(ref, kAccessible, QStringLiteral("GetRoleName")).value(0).toString();
        const QVariant name = call(ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                   {kAccessible, QStringLiteral("Name")})
                                  .value(0);
        n.name = name.value<QDBusVariant>().variant().toString();
        const QVariant states = call(ref, kAccessible, QStringLiteral("GetState")).value(0);
        n.states = qdbus_cast<QList<uint>>(states);
        if (n.role == QLatin1String("combo box")) {
            const QVariantList reply = call(ref, kAccessible, QStringLiteral("GetRelationSet"));
            const auto relations =
                reply.isEmpty() ? QList<AccessibleRelation>() : qdbus_cast<QList<AccessibleRelation>>(reply.first());
            for (const AccessibleRelation& r : relations) {
                if (r.type == kRelationLabelledBy) {
                    for (const AccessibleRef& label : r.targets)
                        n.labels << node(label).name;
                }
            }
        }
        return n;
    }

    QList<AccessibleRef> children(const AccessibleRef& ref)
    {
        const QVariantList reply = call(ref, kAccessible, QStringLiteral("GetChildren"));
        return reply.isEmpty() ? QList<AccessibleRef>() : qdbus_cast<QList<AccessibleRef>>(reply.first());
    }

    QList<AccessibleAction> actions(const AccessibleRef& ref)
    {
        const QVariantList reply = call(ref, kAction, QStringLiteral("GetActions"));
        return reply.isEmpty() ? QList<AccessibleAction>() : qdbus_cast<QList<AccessibleAction>>(reply.first());
    }

    // Runs the action called `name` (any case); false if there is none or it failed.
    bool act(const AccessibleRef& ref, const QString& name)
    {
        const QList<AccessibleAction> list = actions(ref);
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return call(ref, kAction, QStringLiteral("DoAction"), {i}).value(0).toBool();
        }
        return false;
    }

    // A table's size as a screen reader asks it.
    int tableCount(const AccessibleRef& table, const char* property)
    {
        const QVariant v = call(table, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {kTable, QString::fromLatin1(property)})
                               .value(0);
        return v.value<QDBusVariant>().variant().toInt();
    }

    // The name a screen reader says for a column's header and for a cell.
    QString columnHeader(const AccessibleRef& table, int column)
    {
        return nameOf(call(table, kTable, QStringLiteral("GetColumnHeader"), {column}));
    }

    QString cell(const AccessibleRef& table, int row, int column)
    {
        return nameOf(call(table, kTable, QStringLiteral("GetAccessibleAt"), {row, column}));
    }

private:
    QString nameOf(const QVariantList& reply)
    {
        if (reply.isEmpty())
            return QStringLiteral("<no object>");
        return node(qdbus_cast<AccessibleRef>(reply.first())).name;
    }

    QVariantList call(const AccessibleRef& ref, const QString& interface, const QString& method,
                      const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(ref.service, ref.path.path(), interface, method);
        m.setArguments(args);
        const QDBusMessage reply = bus_->call(m, QDBus::Block, kCallTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QVariantList();
    }

    std::unique_ptr<QDBusConnection> bus_;
};

QList<Node> matching(const QList<Node>& nodes, const QString& role, const QString& name)
{
    QList<Node> found;
    for (const Node& n : nodes) {
        if (n.role == role && n.calledBy(name))
            found.append(n);
    }
    return found;
}

QString describe(const QList<Node>& nodes)
{
    QStringList lines;
    for (const Node& n : nodes)
        lines << QStringLiteral("%1 \"%2\"").arg(n.role, n.name) +
                     (n.labels.isEmpty() ? QString() : QStringLiteral(" labelled \"%1\"").arg(n.labels.join(u'/')));
    return lines.join(QStringLiteral("; "));
}

// Whether a control must be there now, or only once its form makes it.
enum class Need { Now, OnceBuilt };

// The switches and choices of the marking forms and the saving form. A row
// that needs Need::OnceBuilt is skipped while its form does not make the
// control (the host's own widget tree says so); once the form has it, it is
// checked as any other row. Set each such row to Need::Now when its form
// makes the control, so that losing it fails.
// `effect` names what a check box switches, as the host reports it.
struct Expected {
    const char* form;
    const char* kind;
    const char* name;
    Need need;
    const char* effect = "";
};
const Expected kSwitchesAndChoices[] = {
    {"frmsrt2", "check box", "显示波形", Need::Now, "strip"},
    {"frmsrt2", "check box", "吸附到语音边界", Need::Now, "snap"},
    {"frmsrt2", "combo box", "速度", Need::Now},
    {"frmlrcmake2", "check box", "显示波形", Need::Now, "strip"},
    {"frmlrcmake2", "check box", "吸附到语音边界", Need::Now, "snap"},
    {"frmlrcmake2", "check box", "自动分句", Need::Now, "split"},
    {"frmlrcmake2", "combo box", "速度", Need::Now},
    {"frmlrcmake1", "combo box", "速度", Need::Now},
    {"frmlrcmake3", "combo box", "编码", Need::Now},
    {"frmreview", "check box", "显示波形", Need::Now, "strip"},
    {"frmreview", "check box", "吸附到语音边界", Need::Now, "snap"},
    {"frmreview", "combo box", "速度", Need::Now},
    {"frmreview", "combo box", "标准", Need::Now},
};

const char* const kForms[] = {"frmmain",     "frmabout",    "frmsrt1",     "frmsrt2",
                              "frmlrcmake1", "frmlrcmake2", "frmlrcmake3", "frmreview"};

} // namespace

class TestAccessibilityBus : public QObject {
    Q_OBJECT

    AccessibilityBus bus_;
    // The hosts' runtime folder when the test has none (as under CI as root).
    QTemporaryDir runtime_;
    // One host per form, shown once and shared by the tests that read it.
    std::map<QString, std::unique_ptr<FormHost>> hosts_;
    std::map<QString, AccessibleRef> apps_;
    QString hostError_;

    // The form's host and its application object on the bus; nullptr after a failure.
    FormHost* host(const QString& form, AccessibleRef* app)
    {
        auto it = hosts_.find(form);
        if (it == hosts_.end()) {
            auto started = std::make_unique<FormHost>();
            QString why;
            if (!started->start(form, runtime_, &why)) {
                hostError_ = why;
                return nullptr;
            }
            const std::optional<AccessibleRef> found = bus_.application(started->pid());
            if (!found) {
                hostError_ = QStringLiteral("the form's process never appeared on the accessibility bus");
                return nullptr;
            }
            apps_[form] = *found;
            it = hosts_.emplace(form, std::move(started)).first;
        }
        *app = apps_.at(form);
        return it->second.get();
    }

    static void addExpectedRows(const char* onlyKind = nullptr)
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("needed");
        QTest::addColumn<QString>("effect");
        for (const Expected& e : kSwitchesAndChoices) {
            if (onlyKind && qstrcmp(e.kind, onlyKind) != 0)
                continue;
            QTest::addRow("%s %s %s", e.form, e.kind, e.name)
                << QString::fromLatin1(e.form) << QString::fromLatin1(e.kind) << QString::fromUtf8(e.name)
                << (e.need == Need::Now) << QString::fromLatin1(e.effect);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("VELMORA_PRIVATE_BUS"), "must run on its own bus");
        QVERIFY2(!qEnvironmentVariable("VELMORA_FORM_DISPLAY").isEmpty(), "needs an X display for the forms");
        qDBusRegisterMetaType<AccessibleRef>();
        qDBusRegisterMetaType<QList<AccessibleRef>>();
        qDBusRegisterMetaType<AccessibleAction>();
        qDBusRegisterMetaType<QList<AccessibleAction>>();
        qDBusRegisterMetaType<AccessibleRelation>();
        qDBusRegisterMetaType<QList<AccessibleRelation>>();
        QString why;
        QVERIFY2(bus_.connect(&why), qPrintable(why));
    }

    void cleanupTestCase()
    {
        hosts_.clear();
        bus_.disconnect();
    }

    // Every button and choice of every form is there for a screen reader,
    // under the name a person would say and with the role of its kind.
    void everyButtonAndChoiceFoundByName_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : kForms)
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void everyButtonAndChoiceFoundByName()
    {
        QFETCH(QString, form);
        AccessibleRef app;
        FormHost* h = host(form, &app);
        QVERIFY2(h, qPrintable(hostError_));
        const QList<Control> controls = h->controls();
        QVERIFY2(!controls.isEmpty(), "the host lists no control");
        const QList<Node> nodes = bus_.tree(app);
        // Each control is one object on the bus; two controls of one name
        // (the form's pause button and the player's) are two objects.
        QList<Node> unclaimed = nodes;
        for (const Control& c : controls) {
            QVERIFY2(!c.name.trimmed().isEmpty(), qPrintable(c.objectName + QStringLiteral(" has no name")));
            // A hidden control (the menu bar's button for menus that do not
            // fit, while they all fit) is not on the bus until it shows.
            if (!c.shown)
                continue;
            const QString role = roleOfKind(c.kind);
            // A screen reader also tells the user whether it can be used now.
            const auto same = [&](const Node& n) {
                return n.role == role && n.calledBy(c.name) && n.has(kStateEnabled) == c.enabled;
            };
            const auto it = std::find_if(unclaimed.begin(), unclaimed.end(), same);
            QVERIFY2(it != unclaimed.end(),
                     qPrintable(QStringLiteral("%1 (%2 \"%3\", %4) is not on the bus; there: %5")
                                    .arg(c.objectName, c.kind, c.name,
                                         c.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                                         describe(nodes))));
            unclaimed.erase(it);
        }
    }

    // The switches and choices by the names a person would say.
    void switchesAndChoicesFoundByName_data() { addExpectedRows(); }

    void switchesAndChoicesFoundByName()
    {
        QFETCH(QString, form);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, needed);
        AccessibleRef app;
        FormHost* h = host(form, &app);
        QVERIFY2(h, qPrintable(hostError_));
        if (!needed && !h->control(kind, name))
            QSKIP("expected once the form has them");
        QVERIFY2(h->control(kind, name), "the form does not make this control");
        const QList<Node> found = matching(bus_.tree(app), kind, name);
        QCOMPARE(found.size(), 1);
    }

    // Toggling a check box through the bus, as a screen reader does, checks
    // and unchecks it, and the form follows: the strip comes and goes, marks
    // snap or not.
    void checkBoxToggledThroughBus_data() { addExpectedRows("check box"); }

    void checkBoxToggledThroughBus()
    {
        QFETCH(QString, form);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, needed);
        QFETCH(QString, effect);
        AccessibleRef app;
        FormHost* h = host(form, &app);
        QVERIFY2(h, qPrintable(hostError_));
        const std::optional<Control> before = h->control(kind, name);
        if (!needed && !before)
            QSKIP("expected once the form has them");
        QVERIFY2(before, "the form does not make this control");
        const QList<Node> found = matching(bus_.tree(app), kind, name);
        QCOMPARE(found.size(), 1);
        const AccessibleRef box = found.first().ref;
        QCOMPARE(found.first().has(kStateChecked), before->checked);
        QVERIFY2(h->effects().contains(effect), qPrintable(QStringLiteral("the host reports no ") + effect));
        QCOMPARE(h->effects().value(effect), before->checked);

        for (const bool checked : {!before->checked, before->checked}) {
            QVERIFY2(bus_.act(box, QStringLiteral("Toggle")), "no toggle action");
            QTRY_COMPARE_WITH_TIMEOUT(bus_.node(box).has(kStateChecked), checked, 3000);
            QCOMPARE(h->control(kind, name)->checked, checked);
            QCOMPARE(h->effects().value(effect), checked);
        }
    }

    // The review table reads as a table: the column headers by their names
    // and each cell by the text a person sees, the flagged entry's problem
    // included (the host's file: three entries, the second read too fast).
    void reviewTableReadAsTable()
    {
        AccessibleRef app;
        FormHost* h = host(QStringLiteral("frmreview"), &app);
        QVERIFY2(h, qPrintable(hostError_));
        const QList<Node> nodes = bus_.tree(app);
        const QList<Node> tables = matching(nodes, QStringLiteral("table"), QStringLiteral("字幕条目"));
        QVERIFY2(tables.size() == 1, qPrintable(describe(nodes)));
        const AccessibleRef table = tables.first().ref;
        QCOMPARE(bus_.tableCount(table, "NRows"), 3);
        const QStringList headers{QStringLiteral("序号"), QStringLiteral("开始"), QStringLiteral("结束"),
                                  QStringLiteral("时长"), QStringLiteral("字数"), QStringLiteral("字/秒"),
                                  QStringLiteral("间隔"), QStringLiteral("文本"), QStringLiteral("问题")};
        QCOMPARE(bus_.tableCount(table, "NColumns"), headers.size());
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(bus_.columnHeader(table, c), headers[c]);
        const auto column = [&](const char* name) { return int(headers.indexOf(QString::fromUtf8(name))); };
        QCOMPARE(bus_.cell(table, 1, column("序号")), QStringLiteral("2"));
        QCOMPARE(bus_.cell(table, 1, column("开始")), QStringLiteral("00:00:04,000"));
        QCOMPARE(bus_.cell(table, 1, column("结束")), QStringLiteral("00:00:04,500"));
        QCOMPARE(bus_.cell(table, 1, column("文本")), QStringLiteral("这一行字幕在半秒之内读不完"));
        QVERIFY2(bus_.cell(table, 1, column("问题")).contains(QStringLiteral("每秒26.0字，超过9字")),
                 qPrintable(bus_.cell(table, 1, column("问题"))));
        QCOMPARE(bus_.cell(table, 0, column("问题")), QString());
    }

    // The player's clock is read aloud: a screen reader says a label's name,
    // and the time label's name gives the time after what it is, and
    // follows the time as it changes.
    void playerTimeSpokenWithItsName_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"frmsrt2", "frmlrcmake2", "frmreview", "frmlrcmake1"})
            QTest::newRow(form) << QString::fromLatin1(form);
    }

    void playerTimeSpokenWithItsName()
    {
        QFETCH(QString, form);
        AccessibleRef app;
        FormHost* h = host(form, &app);
        QVERIFY2(h, qPrintable(hostError_));
        const QString name = QStringLiteral("播放时间");
        QList<Node> labels;
        const QList<Node> nodes = bus_.tree(app);
        std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(labels),
                     [&](const Node& n) { return n.role == QLatin1String("label") && n.name.startsWith(name); });
        QVERIFY2(labels.size() == 1, qPrintable(describe(nodes)));
        const AccessibleRef label = labels.first().ref;
        const std::pair<double, const char*> times[] = {{65.4, "播放时间 01:05 / 02:00"},
                                                        {83.0, "播放时间 01:23 / 02:00"}};
        for (const auto& [seconds, spoken] : times) {
            h->setPlayerTime(seconds);
            QTRY_COMPARE_WITH_TIMEOUT(bus_.node(label).name, QString::fromUtf8(spoken), 10000);
        }
    }

    // Pressing a button through the bus runs it as a click does: on the
    // capture form, ending a sentence lets it be completed.
    void buttonPressedThroughBus()
    {
        AccessibleRef app;
        FormHost* h = host(QStringLiteral("frmlrcmake2"), &app);
        QVERIFY2(h, qPrintable(hostError_));
        const QString end = QStringLiteral("本句结束F10");
        const QString done = QStringLiteral("本句完成");
        const QString button = QStringLiteral("push button");
        QVERIFY(!h->control(button, done)->enabled);
        const QList<Node> nodes = bus_.tree(app);
        const QList<Node> ends = matching(nodes, button, end);
        const QList<Node> dones = matching(nodes, button, done);
        QCOMPARE(ends.size(), 1);
        QCOMPARE(dones.size(), 1);
        QVERIFY(!dones.first().has(kStateEnabled));

        QVERIFY2(bus_.act(ends.first().ref, QStringLiteral("Press")), "no press action");
        QTRY_VERIFY_WITH_TIMEOUT(bus_.node(dones.first().ref).has(kStateEnabled), 3000);
        QVERIFY(h->control(button, done)->enabled);
        QVERIFY(!h->control(button, end)->enabled);
        QVERIFY(!bus_.node(ends.first().ref).has(kStateEnabled));
    }
};

int main(int argc, char** argv)
{
    // Never the user's buses: start again on a session bus of our own.
    if (!qEnvironmentVariableIsSet("VELMORA_PRIVATE_BUS")) {
        qputenv("VELMORA_PRIVATE_BUS", "1");
        // The accessibility bus launcher (started by that bus) would write its
        // address on the X screen's root window, where later programs on the
        // same screen would find a bus that has gone: it gets no display; the
        // forms get it back.
        qputenv("VELMORA_FORM_DISPLAY", qgetenv("DISPLAY"));
        qunsetenv("DISPLAY");
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        std::perror("dbus-run-session");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestAccessibilityBus t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_accessibility_bus.moc"
