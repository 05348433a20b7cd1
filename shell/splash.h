#pragma once

// The splash window: shown while the program starts, hidden once the main
// window has been set up.

#include <QWidget>

class QLabel;

namespace lexido {

class TSplash : public QWidget {
    Q_OBJECT

public:
    explicit TSplash(QWidget* parent = nullptr);

    QLabel* Image1;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lexido
