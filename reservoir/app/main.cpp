// Ostrel: the reservoir simulation wizard. The program ends when the wizard
// closes.
#include <ostrel/Paginas.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    COstrelApp ostrel;
    return ostrel.InitInstance();
}
