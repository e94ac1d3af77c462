// Writes the demonstration project beside the program (or into the folder
// given as first argument), from the Carinhanha reaches of the repository
// (or of the folder given as second argument), the register's demo script
// of the repository (or the file given as third argument) and the register's
// demo basin map of the repository (or the picture given as fourth argument,
// its world file beside it). "--versao" prints the edition of the demo it
// writes.
#include "merrowin/Excecoes.h"
#include "torvelin/Demo.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // "--versao": the edition of the demo this generator writes (see Demo.h).
    if (argc == 2 && std::strcmp(argv[1], "--versao") == 0) {
        std::printf("%d\n", kVersaoDemo);
        return 0;
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString destino = args.size() > 1 ? args[1] : QCoreApplication::applicationDirPath();
    const QString dados = args.size() > 2 ? args[2] : QStringLiteral(BASIN_DADOS_CARINHANHA);
    try {
        GerarDemo(destino, dados, args.size() > 3 ? args[3] : QStringLiteral(BASIN_CADASTRO_DEMO),
                  args.size() > 4 ? args[4] : QStringLiteral(BASIN_MAPA_CADASTRO_DEMO));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Mensagem().toLocal8Bit().constData());
        return 1;
    }
    std::printf("Projeto de demonstração gravado em %s\n", destino.toLocal8Bit().constData());
    return 0;
}
