// The basin program's demo as the register it starts sees it: the register's
// folder holds the database and the basin map with its world file, and the
// map view draws the register's uses, and a well typed in the basin, on the
// basin. The demo generator is run as a program; nothing of it is linked.
#include "merrowin/Excecoes.h"
#include "vimbrel/BancoRegistro.h"
#include "vimbrel/Cadastro.h"
#include "vimbrel/Formularios.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#ifdef BASIN_GERADOR_DEMO

TEST(CadastroDaDemo, TheMapViewOpensOnTheBasinAndDrawsAWellTypedInsideIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess gerador;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    // In a sanitizer tree the generator is run for what it writes; the
    // memory its toolkit keeps at exit is not what this test looks at.
    const QString asan = ambiente.value("ASAN_OPTIONS");
    ambiente.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "detect_leaks=0");
    gerador.setProcessEnvironment(ambiente);
    gerador.start(QStringLiteral(BASIN_GERADOR_DEMO), {dir.path()});
    ASSERT_TRUE(gerador.waitForFinished(-1)) << gerador.errorString().toStdString();
    ASSERT_EQ(gerador.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(gerador.exitCode(), 0) << gerador.readAllStandardError().toStdString();

    // The register runs in the folder of its database, as the basin program
    // starts it, and reads its map from there.
    const QString pasta = dir.filePath("db");
    const QString mapa = pasta + "/mapa_total.bmp";
    ASSERT_TRUE(QFileInfo(mapa).isFile());
    ASSERT_TRUE(QFileInfo(ArquivoMundo(mapa)).isFile());
    const QImage lida = QImageReader(mapa).read();
    ASSERT_FALSE(lida.isNull());
    TGeorreferencia g;
    ASSERT_NO_THROW(g = LerGeorreferencia(ArquivoMundo(mapa), lida.width(), lida.height()));

    const QString conexao = QStringLiteral("demo-bacia");
    {
        QSqlDatabase bd = AbrirBancoRegistro(pasta + "/vimbrel.mdb", conexao);
        TPoco dentro("Poço digitado", "", "", "-14,8", "-45", "", "");
        ASSERT_TRUE(dentro.Gravar(bd));
        {
            TfrmPrincipal principal(pasta, bd);
            principal.resize(1024, 768);
            principal.show();
            principal.MostrarInicio();
            principal.frmInicio->Visualizar();
            TfrmVisualizacao* v = principal.ObterVisualizacao();
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->Mapa.size(), lida.size());
            EXPECT_EQ(double(v->Georreferencia.Oeste), double(g.Oeste));
            EXPECT_EQ(double(v->Georreferencia.Norte), double(g.Norte));
            const QImage& desenho = v->Image1->Desenho;
            ASSERT_GT(desenho.width(), 100);
            ASSERT_GT(desenho.height(), 100);

            // The typed well: its whole marker on the picture, in the wells' colour.
            const auto x = PixelInteiro(ObterX(-45, desenho.width(), g));
            const auto y = PixelInteiro(ObterY(-14.8, desenho.height(), g));
            ASSERT_TRUE(x && y);
            ASSERT_TRUE(desenho.rect().adjusted(3, 3, -3, -3).contains(*x, *y)) << *x << " " << *y;
            EXPECT_EQ(desenho.pixelColor(*x, *y), v->ListaPocos.CorMarcador);

            // Every use of the demo register whose place is informed lies on the picture.
            int usos = 0;
            for (const TUsoList* lista : {&v->ListaPocos, &v->ListaBarragens, &v->ListaCaptacoes})
                for (const TUso* u : lista->Usos) {
                    if (u->Latitude == -1 || u->Longitude == -1)
                        continue;
                    ++usos;
                    const auto ux = PixelInteiro(ObterX(u->Longitude, desenho.width(), g));
                    const auto uy = PixelInteiro(ObterY(u->Latitude, desenho.height(), g));
                    ASSERT_TRUE(ux && uy);
                    EXPECT_TRUE(desenho.rect().contains(*ux, *uy))
                        << u->Identificacao.toStdString() << ": " << *ux << " " << *uy;
                }
            EXPECT_GE(usos, 5);
        }
        bd.close();
    }
    QSqlDatabase::removeDatabase(conexao);
}

#endif
