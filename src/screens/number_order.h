// Number-order tasks `tek` (click) and `cift` (double-click): one class serving both twins.
#pragma once

#include "app/screen.h"
#include "rules/click_order.h"

#include <array>

namespace tik {

class Chain;
class Shell;

class Image;
class Label;
class Timer;

class NumberOrder : public Screen {
    Q_OBJECT
public:
    enum class Variant { Click, DoubleClick };

    NumberOrder(Shell& shell, Chain& chain, const QString& name, Variant variant);

    Variant variant() const { return variant_; }
    // The order check for a hit on tile `index`: the rule decides, the screen shows it.
    void kontrol(int index);

    int expected() const { return order_.expected(); }
    int ticks() const { return ticks_; }
    bool done() const { return order_.done(); }
    Label* uyari() const { return uyari_; }
    Image* sayim(int index) const { return sayim_[index]; }
    Timer* timer1() const { return timer1_; }

    static const QString kWarning;
    static const QString kWellDone;

protected:
    void loadStep() override;

private:
    Chain& chain_;
    void feedbackTick();

    Variant variant_;
    ClickOrder order_;
    int ticks_ = 0;
    Label* uyari_ = nullptr;
    std::array<Image*, 9> sayim_{};
    Timer* timer1_ = nullptr;
};

} // namespace tik
