// Control tables: the check every table passes before a screen is built from it.
#include "app/control_table.h"

#include <algorithm>

namespace tik {

namespace {

// Checks a control table entry by entry, in order, and stops at the first broken rule, so a table
// with several problems reports just one.
bool isButton(ControlKind kind) {
    return kind == ControlKind::Button || kind == ControlKind::IconButton;
}

} // namespace

QString controlTableProblem(const ControlTable& table) {
    for (auto spec = table.begin(); spec != table.end(); ++spec) {
        if (!spec->parent.isEmpty()) {
            // The search covers only the entries before this one, so reaching `spec` means not
            // found. A control at index 0 whose parent stands at index 1 searches an empty range
            // and is reported, as is one that names itself.
            const auto frame = std::find_if(table.begin(), spec, [&](const ControlSpec& earlier) {
                return earlier.name == spec->parent;
            });
            if (frame == spec) {
                return QStringLiteral("\"%1\" stands in \"%2\", which is not listed before it")
                    .arg(spec->name, spec->parent);
            }
            // With duplicate names, the earliest entry decides the kind.
            if (frame->kind != ControlKind::Frame) {
                return QStringLiteral("\"%1\" stands in \"%2\", which is not a frame")
                    .arg(spec->name, spec->parent);
            }
        }
        if (spec->iconTwips > 0 && !isButton(spec->kind)) {
            return QStringLiteral("\"%1\" has an icon side but is not a button").arg(spec->name);
        }
        if (spec->lineTwips > 0 && spec->kind != ControlKind::Outline) {
            return QStringLiteral("\"%1\" has a line width but is not an outline").arg(spec->name);
        }
    }
    return QString();
}

} // namespace tik
