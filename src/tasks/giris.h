// Entry screen `giris`: the player's name, "Tamam" to start and "Çıkış" to leave.
#pragma once

#include "app/screen.h"

class QComboBox;
class QLineEdit;

namespace tik {

class Button;

class Giris : public Screen {
    Q_OBJECT
public:
    explicit Giris(Game& game);

    QLineEdit* kullanici() const { return kullanici_; }
    // The text of the class entry selected; empty, since the list is never shown.
    QString selectedClass() const;

    static const QString kEmptyNameText;
    static const QString kEmptyNameTitle;

private:
    void tamamPressed();

    QLineEdit* kullanici_ = nullptr;
    QComboBox* sinifim_ = nullptr;
};

} // namespace tik
