// Number-order tasks `tek` (click) and `cift` (double-click): one class serving both twins.
#pragma once

#include "rules/click_order.h"
#include "screens/task_screen.h"

#include <array>

namespace tik {

class Chain;
class Shell;

class Image;
class Label;

class NumberOrder : public TaskScreen {
    Q_OBJECT
public:
    enum class Variant { Click, DoubleClick };

    NumberOrder(Shell& shell, Chain& chain, const QString& name, Variant variant);

    Variant variant() const { return variant_; }
    // The order check for a hit on tile `index`: the rule decides, the screen shows it.
    void kontrol(int index);

    int expected() const { return order_.expected(); }
    bool done() const { return order_.done(); }
    Label* uyari() const { return uyari_; }
    Image* sayim(int index) const { return sayim_[index]; }

    static const QString kWarning;
    static const QString kWellDone;

protected:
    void loadStep() override;

private:
    Variant variant_;
    ClickOrder order_;
    Label* uyari_ = nullptr;
    std::array<Image*, 9> sayim_{};
};

} // namespace tik
