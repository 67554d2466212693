// Tests of the control tables' check: a misspelt parent or a property on the wrong kind of control
// is named before any widget is built.
#include "app/control_table.h"

#include <QTest>

using namespace tik;

namespace {

// No parent is given, so the tests can place the frame before or after its children and vary only
// the listing order.
ControlSpec frame(const char* name) {
    return {
        .kind = ControlKind::Frame, .name = QString::fromLatin1(name), .twips = {0, 0, 900, 900}};
}

// The kind is a parameter so that rows can put the same property on different kinds of control.
// Designated initialisers must follow the order in which ControlSpec declares its members;
// reordering them there breaks both helpers.
ControlSpec inFrame(ControlKind kind, const char* name, const char* parent) {
    return {.kind = kind,
            .name = QString::fromLatin1(name),
            .twips = {0, 0, 90, 90},
            .parent = QString::fromLatin1(parent)};
}

} // namespace

// Lets a whole table travel through QVariant from addColumn() to QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(tik::ControlTable)

class ControlTableTest : public QObject {
    Q_OBJECT

private slots:
    void namesTheFirstMistake_data() {
        QTest::addColumn<ControlTable>("table");
        QTest::addColumn<QString>("problem");

        // `button` and `outline` carry their properties rightly. Later rows list one of them ahead
        // of the faulty control, which shows that the complaint comes from the kind and not from
        // the value.
        ControlSpec button = inFrame(ControlKind::Button, "cikis", "");
        button.iconTwips = 480;
        ControlSpec outline = inFrame(ControlKind::Outline, "Shape1", "");
        outline.lineTwips = 120;
        QTest::newRow("sound") << ControlTable{frame("Frame1"),
                                               inFrame(ControlKind::Label, "Label1", "Frame1"),
                                               button, outline}
                               << QString();

        // "Frame" is the beginning of the listed "Frame1", so this row also fails if parents are
        // matched by prefix instead of by whole name.
        QTest::newRow("misspelt parent")
            << ControlTable{frame("Frame1"), inFrame(ControlKind::Label, "Label1", "Frame")}
            << QStringLiteral("\"Label1\" stands in \"Frame\", which is not listed before it");
        // The parent exists but comes too late, and the text is the same as for a misspelt name.
        QTest::newRow("parent listed after")
            << ControlTable{inFrame(ControlKind::Label, "Label1", "Frame1"), frame("Frame1")}
            << QStringLiteral("\"Label1\" stands in \"Frame1\", which is not listed before it");
        // Label1 is listed before Label2, so the order is right and only the parent's kind can be
        // at fault.
        QTest::newRow("parent not a frame")
            << ControlTable{inFrame(ControlKind::Label, "Label1", ""),
                            inFrame(ControlKind::Label, "Label2", "Label1")}
            << QStringLiteral("\"Label2\" stands in \"Label1\", which is not a frame");

        ControlSpec iconOnLabel = inFrame(ControlKind::Label, "alt", "");
        iconOnLabel.iconTwips = 480;
        QTest::newRow("icon side on a label")
            << ControlTable{button, iconOnLabel}
            << QStringLiteral("\"alt\" has an icon side but is not a button");
        ControlSpec lineOnOval = inFrame(ControlKind::Oval, "Shape2", "");
        lineOnOval.lineTwips = 120;
        QTest::newRow("line width on an oval")
            << ControlTable{outline, lineOnOval}
            << QStringLiteral("\"Shape2\" has a line width but is not an outline");
    }
    void namesTheFirstMistake() {
        QFETCH(ControlTable, table);
        QFETCH(QString, problem);
        // An empty text stands for a sound table, so one comparison serves the good row and the
        // faulty ones.
        QCOMPARE(controlTableProblem(table), problem);
    }
};

QTEST_MAIN(ControlTableTest)
#include "test_control_table.moc"
