// Vimbrel: the register of water uses. It works on vimbrel.mdb in the
// current folder (created empty when missing), with the photos in fotos/
// and the basin map mapa_total.bmp beside it.
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Traducoes.h"
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/Formularios.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstalarTraducoesDoQt(app);
    QApplication::setApplicationName(QStringLiteral("Vimbrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vimbrel"));
    const QString pastaBase = QDir::currentPath();
    QSqlDatabase bd;
    try {
        bd = AbrirBancoRegistro(pastaBase + QStringLiteral("/vimbrel.mdb"), QStringLiteral("vimbrel"));
    } catch (const Exception& e) {
        MessageDlg(e.Mensagem(), mtError, {mbOK}, 0);
        return 1;
    }
    int resultado = 0;
    {
        TfrmPrincipal principal(pastaBase, bd);
        // The whole screen even where no window manager maximizes it.
        if (const QScreen* tela = QGuiApplication::primaryScreen())
            principal.setGeometry(tela->availableGeometry());
        principal.showMaximized();
        QApplication::processEvents();
        principal.MostrarInicio();
        resultado = app.exec();
    }
    bd = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("vimbrel"));
    return resultado;
}
