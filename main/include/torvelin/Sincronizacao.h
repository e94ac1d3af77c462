#pragma once
// "Sincronizando": a label and a progress bar (step 1). The program creates
// it at start-up and never shows it.
#include <QDialog>

class QLabel;
class QProgressBar;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

extern TForm4* Form4;
