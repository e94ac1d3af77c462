// Torvelin: the river-basin decision-support program.
#include "merrowin/Alertas.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Traducoes.h"
#include "merrowin/util.h"
#include "torvelin/Principal.h"

#include <QApplication>

namespace {

// An error that leaves a command reaches this report: a message box, and
// the program goes on.
class TAplicacao : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receptor, QEvent* evento) override
    {
        try {
            return QApplication::notify(receptor, evento);
        } catch (const Exception& e) {
            MessageDlg(e.Mensagem(), mtError, mbOK, 0);
        } catch (const std::exception& e) {
            MessageDlg(QString::fromLocal8Bit(e.what()), mtError, mbOK, 0);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    TAplicacao app(argc, argv);
    InstalarTraducoesDoQt(app);
    app.setApplicationName(QStringLiteral("Quelvo"));
    app.setApplicationDisplayName(QStringLiteral("Quelvo"));
    ConfigurarFormatosDeData();
    TForm1* principal = CriarFormularios();
    principal->MostrarMaximizada();
    const int r = app.exec();
    DestruirFormularios();
    return r;
}
