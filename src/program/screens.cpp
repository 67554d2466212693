// The screens of the game by name: the one place that knows every screen class.
#include "program/screens.h"

#include "results/bitis.h"
#include "results/eniyiler.h"
#include "tasks/giris.h"
#include "tasks/number_order.h"
#include "tasks/sagsol.h"
#include "tasks/surukle.h"
#include "timing/sure.h"

namespace tik {

Screen* createScreen(const QString& name, Game& game) {
    if (name == QLatin1String("giris")) {
        return new Giris(game);
    }
    if (name == QLatin1String("tek")) {
        return new NumberOrder(game, NumberOrder::Variant::Click);
    }
    if (name == QLatin1String("cift")) {
        return new NumberOrder(game, NumberOrder::Variant::DoubleClick);
    }
    if (name == QLatin1String("sagsol")) {
        return new Sagsol(game);
    }
    if (name == QLatin1String("surukle")) {
        return new Surukle(game);
    }
    if (name == QLatin1String("bitis")) {
        return new Bitis(game);
    }
    if (name == QLatin1String("eniyiler")) {
        return new Eniyiler(game);
    }
    if (name == QLatin1String("sure")) {
        return new Sure(game);
    }
    return nullptr;
}

QStringList screenNames() {
    return {QStringLiteral("giris"),    QStringLiteral("tek"),     QStringLiteral("cift"),
            QStringLiteral("sagsol"),   QStringLiteral("surukle"), QStringLiteral("bitis"),
            QStringLiteral("eniyiler"), QStringLiteral("sure")};
}

} // namespace tik
