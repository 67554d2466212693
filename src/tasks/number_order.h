// Number-order tasks `tek` (click) and `cift` (double-click): one class serving both twins.
#pragma once

#include "app/screen.h"

#include <array>

namespace tik {

class Image;
class Label;
class Timer;

class NumberOrder : public Screen {
    Q_OBJECT
public:
    enum class Variant { Click, DoubleClick };

    NumberOrder(Game& game, Variant variant);

    Variant variant() const { return variant_; }
    // The order check for a hit on tile `index`.
    void kontrol(int index);

    int expected() const { return expected_; }
    int ticks() const { return ticks_; }
    bool done() const { return done_; }
    Label* uyari() const { return uyari_; }
    Image* sayim(int index) const { return sayim_[index]; }
    Timer* timer1() const { return timer1_; }

    static const QString kWarning;
    static const QString kWellDone;

protected:
    void loadStep() override;

private:
    void feedbackTick();

    Variant variant_;
    int expected_ = 0;
    int ticks_ = 0;
    bool done_ = false;
    Label* uyari_ = nullptr;
    std::array<Image*, 9> sayim_{};
    Timer* timer1_ = nullptr;
};

} // namespace tik
