// Ostrel: the reservoir simulation wizard. The program ends when the wizard
// closes.
#include <merrowin/Traducoes.h>
#include <ostrel/Paginas.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstalarTraducoesDoQt(app);
    COstrelApp ostrel;
    return ostrel.InitInstance();
}
