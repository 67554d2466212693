// Entry screen `giris`: the player's name (and class, when classes are on), "Tamam" to start
// and "Çıkış" to leave.
#pragma once

#include "app/screen.h"

class QComboBox;
class QLineEdit;

namespace tik {

class Chain;
class Shell;

class Button;

class Giris : public Screen {
    Q_OBJECT
public:
    // The class list offers `classes` (none: classes are off).
    Giris(Shell& shell, Chain& chain, const QString& name, QStringList classes);

    QLineEdit* kullanici() const { return kullanici_; }
    // The text of the class entry selected; empty when none is, as always with classes off.
    QString selectedClass() const;

    // An on-screen keyboard now stands at `keyboard` (window coordinates; empty: none): the
    // screen's controls move up or down so that the name box and "Tamam" (then the class list and
    // "Çıkış", where there is room) stay clear of it; the background stays in place. The
    // platform's keyboard is followed by this.
    void makeRoomForKeyboard(QRect keyboard);

    // The most characters the name box takes (UTF-16 units: an emoji takes two): a pupil's name
    // and surname, with room to spare. The score files keep the first 16 of them
    // (kMaxNameLength), the history all. No control character ever enters the box, typed, pasted
    // or given by an input method, and the limit never splits a character.
    static constexpr int kNameLength = 40;

    static const QString kEmptyNameText;
    static const QString kEmptyNameTitle; // the title of both boxes
    static const QString kNoClassText;

private:
    Shell& shell_;
    Chain& chain_;
    QStringList classes_;
    // Whether the teacher turned classes on: the list shows, and a game needs a class.
    bool classesOn() const;
    void tamamPressed();

    QLineEdit* kullanici_ = nullptr;
    QComboBox* sinifim_ = nullptr;
    // In order of need.
    QList<QWidget*> keptClearOfKeyboard_;
};

} // namespace tik
