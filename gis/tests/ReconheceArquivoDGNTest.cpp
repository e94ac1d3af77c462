// CAD import end to end through the test plug-ins (gis/tests/plugin): which
// libraries are loaded, every element kind in degrees, UTM drawings with and
// without their ".geo", the settings dialog, rejected files, bad
// coordinates, and that CAD types are read-only.
#include "merrowin/Excecoes.h"
#include "merrowin/GISUtils.h"
#include "merrowin/Texto.h"
#include "telvarn/ConfigurarDGN.h"
#include "telvarn/GISElementos.h"
#include "telvarn/ReconheceArquivoDGN.h"
#include "RespondeMensagens.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString GRAUS = QStringLiteral("plugin_teste_graus.so");
const QString UTM = QStringLiteral("plugin_teste_utm.so");
const QString INVALIDO = QStringLiteral("Arquivo em Formato Inválido!!");

// Replaces any earlier content. The ASSERT_TRUE returns only from this helper, so a caller keeps
// running if the open fails. The QFile closes when it goes out of scope, so the bytes are on disk
// before anything reads them back.
void Gravar(const QString& arquivo, const QByteArray& dados)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray Ler(const QString& arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the settings dialog while it lives: counts the times it is shown
// and lets the test act on it; the result is the dialog's answer.
struct TDialogoRoteirizado {
    // Number of times the dialog would have been shown; the tests expect 0 when settings come from
    // a ".geo" file or a degrees drawing, and 1 when the user is asked.
    int vezes = 0;
    // Cancels by default, so a test that never sets acao sees every dialog rejected.
    std::function<int(TfrmConfigurarDGN&)> acao = [](TfrmConfigurarDGN&) { return int(QDialog::Rejected); };
    // The display function in force before this object, put back by the destructor so one test's
    // script cannot reach the next.
    TfrmConfigurarDGN::TExibir anterior;
    TDialogoRoteirizado()
    {
        // The lambda captures this, so the object must outlive every dialog shown while it is
        // installed; the tests keep it on the stack for the whole read.
        anterior = TfrmConfigurarDGN::AtribuirExibicao([this](TfrmConfigurarDGN& d) {
            ++vezes;
            return acao(d);
        });
    }
    ~TDialogoRoteirizado() { TfrmConfigurarDGN::AtribuirExibicao(anterior); }
};

// Zone 23K, SAD 69, kilometres: what a user picks for the basin's drawings.
int EscolherSAD69EmKm(TfrmConfigurarDGN& d)
{
    // Fills the same fields the handler reads back. Index 25 of ComboBox1 is the entry the dialog
    // test shows as SAD 69, so accepting gives exactly GEO_SAD69_KM.
    d.seFuso->setValue(23);
    d.cbZona->setCurrentIndex(d.cbZona->findText(QStringLiteral("K")));
    d.ComboBox1->setCurrentIndex(25);
    d.rbKilometros->setChecked(true);
    return QDialog::Accepted;
}

// A copy with the given permissions.
void Copiar(const QString& de, const QString& para, mode_t modo)
{
    // A fatal assertion here leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(QFile::copy(de, para)) << para.toStdString();
    // The mode is set after the copy, so each case's permissions come from modo and not from the
    // source file or the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(para).constData(), modo), 0) << para.toStdString();
}

// The bytes the handler is expected to write for 23K, SAD 69 and kilometres: CRLF line ends and
// the ellipsoid's full combo text, compared byte for byte.
const QByteArray GEO_SAD69_KM = "Fuso=23\r\nZona=K\r\nElipsoide=25 - South American Datum 1969 (SAD 69)\r\n"
                                "Unidade=kilometros\r\n";

// The four test plug-ins and a file of random bytes in a folder of their own.
class DGNTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef TELVARN_PLUGINS_TESTE
        // Without the path to the built plug-ins there is nothing to load, so every fixture test
        // is skipped rather than failed.
        GTEST_SKIP() << "the test plug-ins are not built";
#else
        // QTemporaryDir deletes the folder with all copies when the fixture is destroyed.
        ASSERT_TRUE(dir.isValid());
        pastaPlugins = dir.filePath(QStringLiteral("plugins"));
        ASSERT_TRUE(QDir().mkpath(pastaPlugins));
        const QDir construidos(QStringLiteral(TELVARN_PLUGINS_TESTE));
        // Only the user may change the folder and the libraries, whatever
        // the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(pastaPlugins).constData(), 0755), 0);
        // Two libraries are expected to load (degrees and UTM). The names and later checks show
        // one whose start refuses and one without an importer; neither ends up in Plugins().
        for (const char* nome : {"plugin_teste_graus.so", "plugin_teste_utm.so", "plugin_teste_recusa.so",
                                 "plugin_teste_sem_importar.so"})
            ASSERT_NO_FATAL_FAILURE(Copiar(construidos.filePath(QString::fromLatin1(nome)),
                                           pastaPlugins + QLatin1Char('/') + QString::fromLatin1(nome), 0755))
                << nome;
        // The fixed seed makes the junk library identical on every run; the scan has to pass over
        // it without stopping.
        QByteArray lixo(4096, '\0');
        QRandomGenerator gerador(17);
        for (char& c : lixo)
            c = char(gerador.bounded(256));
        Gravar(pastaPlugins + QStringLiteral("/aleatorio.so"), lixo);
        // An absolute path, since relative and empty folders are refused, as the second test
        // shows.
        TTratadorDeArquivosDGN::AtualizarPlugins(pastaPlugins);
#endif
    }
    // The plug-in registry is static, so unloading after each test keeps types and libraries from
    // carrying over to the next.
    void TearDown() override { TTratadorDeArquivosDGN::DescarregarPlugins(); }

    QString Arquivo(const QString& nome) const { return dir.filePath(nome); }

    // Counts registry entries whose class is the DGN handler, one per loaded plug-in type, to show
    // that a rescan does not duplicate them and that unloading removes them.
    static int EntradasDGN()
    {
        int n = 0;
        for (const auto& r : TGISObjetoList::ObterRegistros())
            n += r.Classe == std::type_index(typeid(TTratadorDeArquivosDGN));
        return n;
    }

    QTemporaryDir dir;
    QString pastaPlugins;
};

}  // namespace

TEST_F(DGNTest, OnlyLibrariesWithTheFourExportsThatStartAreLoadedAndRegisteredReadOnly)
{
    // Only the degrees and UTM libraries are listed, in name order. The refusing one, the one
    // without an importer and the random bytes are all absent.
    EXPECT_EQ(TTratadorDeArquivosDGN::Plugins(), (QStringList{GRAUS, UTM}));
    // Placeholder record; the lookup overwrites it.
    TGISObjetoList::TRegistro r{QString(), typeid(void), {}, QString(), QString()};
    ASSERT_TRUE(TGISObjetoList::ObterRefClassPeloTipo(GRAUS, &r));
    EXPECT_EQ(r.Classe, std::type_index(typeid(TTratadorDeArquivosDGN)));
    // The plug-in's filter is Latin-1 text.
    EXPECT_EQ(r.FiltroLeitura, QStringLiteral("Desenho à mão (*.tdw;*.tdg)|*.tdw;*.tdg"));
    // The empty write filter makes the type read-only, so it is missing from the full write
    // filter. The UTM plug-in's mask does appear in the full read filter.
    EXPECT_TRUE(r.FiltroGravacao.isEmpty());
    EXPECT_FALSE(TGISObjetoList::ObterFiltroCompletoDeEscrita().contains(QStringLiteral("tdw")));
    EXPECT_TRUE(TGISObjetoList::ObterFiltroCompletoDeLeitura().contains(QStringLiteral("*.tdu")));

    // Scanning again leaves one entry per plug-in.
    TTratadorDeArquivosDGN::AtualizarPlugins(pastaPlugins);
    EXPECT_EQ(TTratadorDeArquivosDGN::Plugins(), (QStringList{GRAUS, UTM}));
    // Two entries after a second scan means the old types were replaced, not added again.
    EXPECT_EQ(EntradasDGN(), 2);

    // Unloading removes the types with the libraries.
    TTratadorDeArquivosDGN::DescarregarPlugins();
    EXPECT_TRUE(TTratadorDeArquivosDGN::Plugins().isEmpty());
    EXPECT_EQ(EntradasDGN(), 0);
}

TEST_F(DGNTest, ARelativeOrEmptyFolderIsRefusedAndKeepsThePluginsLoaded)
{
    const QString cwd = QDir::currentPath();
    // Inside the temporary folder "plugins" and "./plugins" name the real plug-in folder, so the
    // refusal can only come from the path being relative.
    QDir::setCurrent(dir.path());
    for (const QString& pasta : {QStringLiteral("plugins"), QStringLiteral("./plugins"), QString()})
        EXPECT_THROW(TTratadorDeArquivosDGN::AtualizarPlugins(pasta), EInOutError) << pasta.toStdString();
    QDir::setCurrent(cwd);
    // The refused calls did not unload what the fixture had loaded.
    EXPECT_EQ(TTratadorDeArquivosDGN::Plugins(), (QStringList{GRAUS, UTM}));
}

TEST_F(DGNTest, OnlyLibrariesNoOneElseCanChangeAreLoadedAndEachRefusalIsReported)
{
    // Every library whose code runs writes its path here.
    const QString cargas = Arquivo(QStringLiteral("cargas.txt"));
    // The test plug-ins read this variable, and each library whose code runs appends its path to
    // the file it names.
    qputenv("TELVARN_PLUGIN_CARGAS", QFile::encodeName(cargas));
    const QString fonte = pastaPlugins + QLatin1Char('/') + GRAUS;
    // Only root can chown a file to another user; cases marked soRoot are skipped otherwise.
    const bool root = ::geteuid() == 0;  // only root can give a file to another user
    constexpr uid_t OUTRO = 4242;
    const QString fora = Arquivo(QStringLiteral("fora"));      // the user's own folder
    const QString aberta = Arquivo(QStringLiteral("aberta"));  // anyone may write it
    const QString alheia = Arquivo(QStringLiteral("alheia"));  // another user's
    for (const QString& p : {fora, aberta, alheia})
        ASSERT_TRUE(QDir().mkpath(p));
    ASSERT_EQ(::chmod(QFile::encodeName(fora).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(aberta).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(alheia).constData(), 0755), 0);

    // Name in the plug-in folder, how it is made, whether it may load.
    struct TCaso {
        const char* nome;
        std::function<void(const QString&)> criar;
        bool carrega;
        bool soRoot;
    };
    // Makes a creator that copies the degrees library to the destination with the given mode.
    auto copia = [&](mode_t modo) { return [=](const QString& destino) { Copiar(fonte, destino, modo); }; };
    // The real file goes into pasta under the destination's name, optionally owned by uid OUTRO,
    // and the plug-in folder gets only a symlink to it. Acceptance must therefore be judged on the
    // target's mode, owner and folder, not on the link.
    auto ligacao = [&](const QString& pasta, mode_t modo, bool deOutro) {
        return [=](const QString& destino) {
            const QString alvo = pasta + QLatin1Char('/') + QFileInfo(destino).fileName();
            Copiar(fonte, alvo, modo);
            if (deOutro) {
                ASSERT_EQ(::chown(QFile::encodeName(alvo).constData(), OUTRO, OUTRO), 0);
            }
            ASSERT_TRUE(QFile::link(alvo, destino));
        };
    };
    // The names run from a_ to i_ so the order of the refusal messages, which follow name order,
    // matches recusados index by index. Only files writable by the user alone load, whether
    // reached directly or through a link to one in a folder only the user can change.
    const std::vector<TCaso> casos{
        {"a_propria.so", copia(0755), true, false},
        {"b_todos_escrevem.so", copia(0757), false, false},
        {"c_grupo_escreve.so", copia(0775), false, false},
        {"d_de_outro.so",
         [&](const QString& destino) {
             Copiar(fonte, destino, 0755);
             ASSERT_EQ(::chown(QFile::encodeName(destino).constData(), OUTRO, OUTRO), 0);
         },
         false, true},
        {"e_ligada_a_propria.so", ligacao(fora, 0755, false), true, false},
        {"f_ligada_a_aberta.so", ligacao(fora, 0777, false), false, false},
        {"g_ligada_a_de_outro.so", ligacao(fora, 0755, true), false, true},
        {"h_ligada_a_pasta_aberta.so", ligacao(aberta, 0755, false), false, false},
        {"i_ligada_a_pasta_alheia.so", ligacao(alheia, 0755, false), false, true},
    };
    QStringList esperados{GRAUS, UTM};
    QStringList recusados;
    for (const TCaso& c : casos) {
        if (c.soRoot && !root)
            continue;
        const QString nome = QString::fromLatin1(c.nome);
        ASSERT_NO_FATAL_FAILURE(c.criar(pastaPlugins + QLatin1Char('/') + nome)) << c.nome;
        (c.carrega ? esperados : recusados) << nome;
    }
    // The folder is handed to another user only once case i has put its target in it, and only as
    // root.
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(alheia).constData(), OUTRO, OUTRO), 0);
    }
    esperados.sort();

    // The returned list holds one message per refused library; each must contain the library's
    // name.
    const QStringList recusas = TTratadorDeArquivosDGN::AtualizarPlugins(pastaPlugins);
    EXPECT_EQ(TTratadorDeArquivosDGN::Plugins(), esperados);
    ASSERT_EQ(recusas.size(), recusados.size()) << recusas.join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < recusados.size(); ++i)
        EXPECT_TRUE(recusas[i].contains(recusados[i])) << recusas[i].toStdString();
    // No code of a refused library ran.
    const QString carregadas = QString::fromLocal8Bit(Ler(cargas));
    // Unset before the checks so that no later test keeps logging.
    qunsetenv("TELVARN_PLUGIN_CARGAS");
    // A non-empty log shows the accepted libraries did run, so a missing name really means the
    // refused code never executed.
    EXPECT_FALSE(carregadas.isEmpty());
    for (const QString& nome : recusados)
        EXPECT_FALSE(carregadas.contains(nome)) << nome.toStdString();
}

TEST_F(DGNTest, AFolderOthersCanChangeIsRefusedAndKeepsThePluginsLoaded)
{
    const bool root = ::geteuid() == 0;
    auto modo = [](const QString& pasta, mode_t m) {
        ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), m), 0) << pasta.toStdString();
    };
    // A folder with a copy of the degrees plug-in: `acima` with mode
    // `modoAcima` holds `pasta` with `modoPasta`.
    auto preparar = [&](const QString& acima, mode_t modoAcima, mode_t modoPasta) {
        const QString pasta = acima + QStringLiteral("/plugins");
        EXPECT_TRUE(QDir().mkpath(pasta));
        Copiar(pastaPlugins + QLatin1Char('/') + GRAUS, pasta + QLatin1Char('/') + GRAUS, 0755);
        modo(pasta, modoPasta);
        modo(acima, modoAcima);
        return pasta;
    };
    struct TCaso {
        const char* descricao;
        std::function<QString()> pasta;
        bool aceita;
    };
    // Refused: a folder writable by everyone or its group, a link to such a folder, a folder
    // inside a world-writable parent, or one owned by another user. A sticky world-writable parent
    // is accepted, since the sticky bit keeps others from renaming or removing entries they do not
    // own.
    const std::vector<TCaso> casos{
        {"everyone may write it", [&] { return preparar(Arquivo("p1"), 0755, 0777); }, false},
        {"its group may write it", [&] { return preparar(Arquivo("p2"), 0755, 0775); }, false},
        {"a symlink to a folder everyone may write",
         [&] {
             const QString alvo = preparar(Arquivo("p3"), 0755, 0777);
             EXPECT_TRUE(QFile::link(alvo, Arquivo("ligada")));
             return Arquivo("ligada");
         },
         false},
        {"inside a folder everyone may write", [&] { return preparar(Arquivo("p4"), 0777, 0755); }, false},
        {"inside a sticky folder everyone may write", [&] { return preparar(Arquivo("p5"), 01777, 0755); }, true},
        {"owned by another user",
         [&] {
             const QString pasta = preparar(Arquivo("p6"), 0755, 0755);
             EXPECT_EQ(::chown(QFile::encodeName(pasta).constData(), 4242, 4242), 0);
             return pasta;
         },
         false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.descricao);
        // The other-owner case needs chown, so it runs only as root.
        if (!root && QByteArray(c.descricao).contains("another user"))
            continue;
        // Each case starts from both fixture plug-ins. An accepted folder replaces them with its
        // one library, and a refused one leaves both in place.
        TTratadorDeArquivosDGN::AtualizarPlugins(pastaPlugins);
        const QString pasta = c.pasta();
        if (c.aceita) {
            EXPECT_NO_THROW(TTratadorDeArquivosDGN::AtualizarPlugins(pasta));
            EXPECT_EQ(TTratadorDeArquivosDGN::Plugins(), QStringList{GRAUS});
        } else {
            EXPECT_THROW(TTratadorDeArquivosDGN::AtualizarPlugins(pasta), EInOutError);
            EXPECT_EQ(TTratadorDeArquivosDGN::Plugins(), (QStringList{GRAUS, UTM}));
        }
    }
}

TEST_F(DGNTest, EveryElementKindInDegreesBecomesItsMapObjectWithoutAnyDialog)
{
    QImage foto(8, 6, QImage::Format_RGB32);
    foto.fill(Qt::blue);
    ASSERT_TRUE(foto.save(Arquivo(QStringLiteral("foto.png"))));
    // Non-ASCII name and an upper-case extension.
    const QString desenho = Arquivo(QStringLiteral("Planta São.TDW"));
    Gravar(desenho,
           "TDW\n"
           "P -22.5 -43.2 255\n"
           "K 0\n"
           "L 255 3 2 -22.5 -43.2 -22.4 -43.1 -22.3 -43.0 -22.2 -42.9\n"
           "A 65280 16711680 2 1 3 -22 -43 -22 -42 -21 -42 -21 -43\n"
           "K 6\n"
           "C -22 -43 1.5 3 45 90\n"
           "I -22 -43 -21 -42 foto.png\n");

    TDialogoRoteirizado dialogo;
    TGISObjetoList lista;
    // A degrees drawing needs no zone, ellipsoid or unit, so no dialog may appear.
    ASSERT_TRUE(lista.Ler(desenho, GRAUS));
    EXPECT_EQ(dialogo.vezes, 0);
    ASSERT_EQ(lista.Count(), 5);

    auto* ponto = dynamic_cast<TGISPonto*>(lista[0]);
    ASSERT_TRUE(ponto);
    // Degrees become integer arc-seconds: -22.5 × 3600 = -81000 and -43.2 × 3600 = -155520.
    EXPECT_EQ(ponto->Posicao(), GISPosicao(-81000, -155520));
    EXPECT_EQ(ponto->ObterCor(), 255);
    // Every plug-in point is expected to become a circle-shaped map point.
    EXPECT_EQ(ponto->Forma, gisCirculo);

    auto* linha = dynamic_cast<TGISLinha*>(lista[1]);
    // It must be a plain line, not an area, since TGISArea derives from TGISLine.
    ASSERT_TRUE(linha && !dynamic_cast<TGISArea*>(linha));
    ASSERT_EQ(linha->Partes.Count(), 1);
    ASSERT_EQ(linha->Partes[0]->Count(), 4);
    EXPECT_EQ(linha->ObterPonto(0, 0), GISPosicao(-81000, -155520));
    // The last vertex is -22.2 × 3600 = -79920 and -42.9 × 3600 = -154440; the line's extent spans
    // the first and last vertices.
    EXPECT_EQ(linha->ObterPonto(0, 3), GISPosicao(-79920, -154440));
    EXPECT_EQ(linha->Pen, (TCaneta{255, 3, 2}));
    EXPECT_EQ(linha->Area(), GISRet(-81000, -155520, -79920, -154440));

    auto* area = dynamic_cast<TGISArea*>(lista[2]);
    ASSERT_TRUE(area);
    // Four corners are given and five are stored, so the ring is closed by repeating the first
    // vertex.
    ASSERT_EQ(area->Partes[0]->Count(), 5);
    EXPECT_EQ(area->ObterPonto(0, 4), area->ObterPonto(0, 0));
    // -21 × 3600 = -75600 and -42 × 3600 = -151200.
    EXPECT_EQ(area->ObterPonto(0, 2), GISPosicao(-75600, -151200));
    EXPECT_EQ(area->Pen, (TCaneta{65280, 2, 1}));
    EXPECT_EQ(area->Brush, (TPincel{16711680, 3}));

    auto* circular = dynamic_cast<TGISAreaCircular*>(lista[3]);
    ASSERT_TRUE(circular);
    // The centre is -22 × 3600 = -79200 and -43 × 3600 = -154800. Radii and azimuths are kept as
    // given, without conversion.
    EXPECT_EQ(circular->Posicao(), GISPosicao(-79200, -154800));
    EXPECT_EQ(circular->RaioInterno, 1.5);
    EXPECT_EQ(circular->RaioExterno, 3.0);
    EXPECT_EQ(circular->AzimuteInicial, 45.0);
    EXPECT_EQ(circular->AzimuteFinal, 90.0);

    auto* imagem = dynamic_cast<TGISImagem*>(lista[4]);
    ASSERT_TRUE(imagem);
    EXPECT_EQ(imagem->Area(), (TGISRet{{-79200, -154800}, {-75600, -151200}}));
    EXPECT_EQ(imagem->Bitmap.size(), QSize(8, 6));

    // The list's limits were recomputed over the new objects.
    TGISRet uniao = lista[0]->Area();
    for (TGISObjeto* o : lista)
        uniao = Uniao(uniao, o->Area());
    // Limites must be recomputed after the import to cover every new object; including lista[0]
    // twice does not change the union.
    EXPECT_EQ(lista.Limites, uniao);
}

TEST_F(DGNTest, AnyMaskOfTheFilterChoosesThePluginAndNoMaskIsAnError)
{
    // "b.TDG" matches the filter's second mask despite its case. "c.tdu.tdw" counts only by its
    // last extension, so the UTM mask does not apply.
    const struct {
        const char* nome;
        bool importa;
    } casos[] = {
        {"a.tdw", true}, {"b.TDG", true}, {"c.tdu.tdw", true},
        {"d.dwg", false}, {"e.tdr", false},  // the plug-in that refused to start
        {"f.tdx", false},                    // the plug-in without an importer
        {"semextensao", false},
    };
    TDialogoRoteirizado dialogo;
    for (const auto& c : casos) {
        const QString arquivo = Arquivo(QString::fromLatin1(c.nome));
        // Every case passes the degrees type, yet a name matching none of its masks is refused
        // with INVALIDO, including the masks of the refusing and importer-less plug-ins.
        Gravar(arquivo, "TDW\nP 1 2 0\n");
        TGISObjetoList lista;
        if (c.importa) {
            EXPECT_NO_THROW(lista.Ler(arquivo, GRAUS)) << c.nome;
            EXPECT_EQ(lista.Count(), 1) << c.nome;
        } else {
            try {
                lista.Ler(arquivo, GRAUS);
                ADD_FAILURE() << c.nome << ": no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Mensagem(), INVALIDO) << c.nome;
            }
            EXPECT_EQ(lista.Count(), 0) << c.nome;
        }
    }
    // None of these reads opened the dialog.
    EXPECT_EQ(dialogo.vezes, 0);
}

TEST_F(DGNTest, ARejectedFileRaisesAndKeepsTheElementsDeliveredBefore)
{
    const struct {
        const char* conteudo;
        int mantidos;
    } casos[] = {
        {"TDW\nP 1 1 0\nP 2 2 0\nZ desconhecido\nP 3 3 0\n", 2},
        {"not a drawing\nP 1 1 0\n", 0},
        {"", 0},
    };
    for (const auto& c : casos) {
        const QString arquivo = Arquivo(QStringLiteral("rejeitado.tdw"));
        Gravar(arquivo, c.conteudo);
        TGISObjetoList lista;
        // The import appends to what the list already holds, so a case is counted as 1 plus the
        // elements delivered before the refusal.
        lista.Add(new TGISPonto);
        try {
            lista.Ler(arquivo, GRAUS);
            ADD_FAILURE() << c.conteudo << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Mensagem(), INVALIDO);
        }
        EXPECT_EQ(lista.Count(), 1 + c.mantidos) << c.conteudo;
    }
}

TEST_F(DGNTest, ACoordinateThatIsNoNumberRaisesAfterTheImportAndSkipsTheRest)
{
    const QString arquivo = Arquivo(QStringLiteral("nan.tdw"));
    // Only the first point survives: the line's nan coordinate raises EMathError and nothing after
    // it is added. 1 × 3600 = 3600 arc-seconds.
    Gravar(arquivo, "TDW\nP 1 1 0\nL 0 1 0 1 1 nan 2\nP 2 2 0\nP inf 1 0\n");
    TGISObjetoList lista;
    EXPECT_THROW(lista.Ler(arquivo, GRAUS), EMathError);
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0]->Posicao(), GISPosicao(3600, 3600));
    // The handler is ready for the next file.
    Gravar(arquivo, "TDW\nP 2 2 0\n");
    // A second read of a valid file works and appends, so the failure left no state in the
    // handler.
    EXPECT_NO_THROW(lista.Ler(arquivo, GRAUS));
    EXPECT_EQ(lista.Count(), 2);
}

TEST_F(DGNTest, ImagesWithoutCornersOrPictureKeepAnEmptyRectangle)
{
    const QString arquivo = Arquivo(QStringLiteral("imagens.tdw"));
    // The first picture has two equal corners and no file; the second spans one degree north,
    // (0,0) to (0,3600).
    Gravar(arquivo, "TDW\nI 0 0 0 0\nI 0 0 0 1\n");
    TGISObjetoList lista;
    ASSERT_NO_THROW(lista.Ler(arquivo, GRAUS));
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista[0]->Area(), TGISRet{});
    EXPECT_EQ(lista[1]->Area(), (TGISRet{{0, 0}, {0, 3600}}));
    // Without a picture file the bitmap still has a size of 100x100.
    EXPECT_EQ(dynamic_cast<TGISImagem*>(lista[0])->Bitmap.size(), QSize(100, 100));
}

TEST_F(DGNTest, AUtmDrawingWithItsGeoFileIsConvertedWithoutTheDialog)
{
    const QString desenho = Arquivo(QStringLiteral("carta.tdu"));
    Gravar(desenho, "TDW\nP 7500.0 300.0 0\n");
    // The ".geo" file sits beside the drawing with the same base name; its settings are used
    // without asking.
    Gravar(Arquivo(QStringLiteral("carta.geo")), GEO_SAD69_KM);
    TDialogoRoteirizado dialogo;
    TGISObjetoList lista;
    ASSERT_TRUE(lista.Ler(desenho, UTM));
    EXPECT_EQ(dialogo.vezes, 0);
    ASSERT_EQ(lista.Count(), 1);
    // Transverse Mercator on SAD 69, zone 23 south (GeographicLib), x 3600 rounded.
    EXPECT_EQ(lista[0]->Posicao(), GISPosicao(-81342, -169004));
}

TEST_F(DGNTest, AUtmDrawingWithoutGeoFileAsksOnceAndKeepsTheAnswerBesideTheDrawing)
{
    const QString desenho = Arquivo(QStringLiteral("nova.tdu"));
    Gravar(desenho, "TDW\nP 7500.0 300.0 0\n");
    TDialogoRoteirizado dialogo;
    // The dialog must open with the handler's own settings (22K, index 19, metres) rather than its
    // defaults of 33 and metres. The script then checks them and accepts SAD 69 in kilometres.
    dialogo.acao = [](TfrmConfigurarDGN& d) {
        // The handler's own settings come first: 22K, Córrego Alegre, metres.
        EXPECT_EQ(d.seFuso->value(), 22);
        EXPECT_EQ(d.cbZona->currentText(), QStringLiteral("K"));
        EXPECT_EQ(d.ComboBox1->currentIndex(), 19);
        EXPECT_TRUE(d.rbMetros->isChecked());
        return EscolherSAD69EmKm(d);
    };
    TGISObjetoList lista;
    ASSERT_TRUE(lista.Ler(desenho, UTM));
    EXPECT_EQ(dialogo.vezes, 1);
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0]->Posicao(), GISPosicao(-81342, -169004));
    // The answers are saved beside the drawing, byte for byte as GEO_SAD69_KM.
    EXPECT_EQ(Ler(Arquivo(QStringLiteral("nova.geo"))), GEO_SAD69_KM);

    // The second read finds nova.geo, so the dialog count stays at 1 while the list grows to 2.
    ASSERT_TRUE(lista.Ler(desenho, UTM));
    EXPECT_EQ(dialogo.vezes, 1);
    EXPECT_EQ(lista.Count(), 2);
}

// The settings serve the import even where they cannot be kept: a warning
// says why, and the drawing is read all the same.
TEST_F(DGNTest, GeoFileThatCannotBeWrittenWarnsAndTheImportGoesOn)
{
    const QString desenho = Arquivo(QStringLiteral("somente.tdu"));
    Gravar(desenho, "TDW\nP 7500.0 300.0 0\n");
    // A folder where the ".geo" would go: neither read nor written, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("somente.geo")));
    TDialogoRoteirizado dialogo;
    dialogo.acao = EscolherSAD69EmKm;
    // Collects the warning texts shown during the read; exactly one is expected, naming the ".geo"
    // path.
    TRespondeMensagens respostas;
    TGISObjetoList lista;
    ASSERT_TRUE(lista.Ler(desenho, UTM));
    EXPECT_EQ(dialogo.vezes, 1);
    ASSERT_EQ(respostas.textos.size(), 1);
    EXPECT_TRUE(respostas.textos[0].contains(QStringLiteral("somente.geo"))) << respostas.textos[0].toStdString();
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista[0]->Posicao(), GISPosicao(-81342, -169004));
    // The folder in the way is left untouched.
    EXPECT_TRUE(QFileInfo(Arquivo(QStringLiteral("somente.geo"))).isDir());
}

TEST_F(DGNTest, ACancelledDialogImportsNothingAndWritesNoGeoFile)
{
    const QString desenho = Arquivo(QStringLiteral("cancelada.tdu"));
    Gravar(desenho, "TDW\nP 7500.0 300.0 0\n");
    // The default action rejects. A cancel is not an error: it gives no exception, no objects and
    // no ".geo".
    TDialogoRoteirizado dialogo;
    TGISObjetoList lista;
    EXPECT_NO_THROW(lista.Ler(desenho, UTM));
    EXPECT_EQ(dialogo.vezes, 1);
    EXPECT_EQ(lista.Count(), 0);
    EXPECT_FALSE(QFile::exists(Arquivo(QStringLiteral("cancelada.geo"))));
}

TEST_F(DGNTest, ExportingUnderAPluginTypeWritesNoFile)
{
    TGISObjetoList lista;
    lista.Add(new TGISPonto);
    const QString saida = Arquivo(QStringLiteral("saida.tdw"));
    // Writing under a read-only plug-in type is expected to return true and create nothing.
    EXPECT_TRUE(lista.Gravar(saida, GRAUS));
    EXPECT_FALSE(QFile::exists(saida));
}

// ---------------------------------------------------------------------------
// The settings dialog on its own

TEST(ConfigurarDGNTest, TheDialogOffersTheZonesTheEllipsoidsAndTheUnits)
{
    TfrmConfigurarDGN d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuração da carta DGN"));
    // Twenty zone letters, from X down to C. The defaults are K, zone 33, the ellipsoid at index
    // 19 and metres, with zones limited to 1..60.
    ASSERT_EQ(d.cbZona->count(), 20);
    EXPECT_EQ(d.cbZona->itemText(0), QStringLiteral("X"));
    EXPECT_EQ(d.cbZona->itemText(19), QStringLiteral("C"));
    EXPECT_EQ(d.cbZona->currentText(), QStringLiteral("K"));
    EXPECT_EQ(d.seFuso->value(), 33);
    EXPECT_EQ(d.seFuso->minimum(), 1);
    EXPECT_EQ(d.seFuso->maximum(), 60);
    ASSERT_EQ(d.ComboBox1->count(), 30);
    EXPECT_EQ(d.ComboBox1->itemText(0), QStringLiteral("     [ Default ]"));
    EXPECT_EQ(d.ComboBox1->itemText(1), QStringLiteral(" 1 - Airy 1830"));
    EXPECT_EQ(d.ComboBox1->itemText(19), QStringLiteral("19 - Hayford ( Datum: Córrego Alegre )"));
    EXPECT_EQ(d.ComboBox1->itemText(25), QStringLiteral("25 - South American Datum 1969 (SAD 69)"));
    EXPECT_EQ(d.ComboBox1->currentIndex(), 19);
    EXPECT_TRUE(d.rbMetros->isChecked());
    EXPECT_EQ(d.rbKilometros->text(), QStringLiteral("Kilômetros"));
    d.Arquivo = QStringLiteral("/pasta/PLANTA.DGN");
    // ArquivoGeo swaps the extension for ".geo" in lower case, whatever the case of the drawing's
    // extension.
    EXPECT_EQ(d.ArquivoGeo(), QStringLiteral("/pasta/PLANTA.geo"));
}

TEST(ConfigurarDGNTest, GeoFilesTheDialogCannotShowCountAsUnread)
{
    QTemporaryDir dir;
    const QString desenho = dir.filePath(QStringLiteral("carta.dgn"));
    const QString geo = dir.filePath(QStringLiteral("carta.geo"));
    // Lines may end in LF and keys and values may be in any case. A missing unit means metres
    // (factor 1) and kilometres give 1000. The Default entry maps to UTM_ELIPSOIDE. A zone outside
    // 1..60, a non-numeric zone, a letter the dialog lacks, a missing key, an unlisted ellipsoid,
    // or bytes that are not settings all count as unread.
    const QByteArray elips25 = "Elipsoide=25 - South American Datum 1969 (SAD 69)\r\n";
    const struct {
        QByteArray conteudo;
        bool lido;
        const char* zona;
        int elipsoide;
        double fator;
    } casos[] = {
        {"Fuso=23\r\nZona=K\r\n" + elips25 + "Unidade=kilometros\r\n", true, "23K", 25, 1000.0},
        {"fuso=1\nzona=x\n" + elips25 + "Unidade=KILOMETROS\n", true, "1X", 25, 1000.0},
        {"Fuso=60\r\nZona=C\r\n" + elips25, true, "60C", 25, 1.0},
        {"Fuso=23\r\nZona=K\r\nElipsoide=     [ Default ]\r\nUnidade=metros\r\n", true, "23K", UTM_ELIPSOIDE, 1.0},
        {"Fuso=0\r\nZona=K\r\n" + elips25, false, "", 0, 0},
        {"Fuso=61\r\nZona=K\r\n" + elips25, false, "", 0, 0},
        {"Fuso=vinte\r\nZona=K\r\n" + elips25, false, "", 0, 0},
        {"Fuso=23\r\nZona=Z\r\n" + elips25, false, "", 0, 0},
        {"Fuso=23\r\n" + elips25, false, "", 0, 0},
        {"Fuso=23\r\nZona=K\r\nElipsoide=30 - Marte\r\n", false, "", 0, 0},
        {"Fuso=23\r\nZona=K\r\n", false, "", 0, 0},
        {QByteArray("\xFF\x00\x01garbage", 10), false, "", 0, 0},
    };
    for (const auto& c : casos) {
        Gravar(geo, c.conteudo);
        // The default script cancels, so every unread file makes Executar return false and leaves
        // the caller's values unchanged.
        TDialogoRoteirizado dialogo;
        QString zona = QStringLiteral("22K");
        int elipsoide = 19;
        double fator = 1.0;
        const bool ok = TfrmConfigurarDGN::Executar(desenho, zona, elipsoide, fator);
        SCOPED_TRACE(c.conteudo.toStdString());
        EXPECT_EQ(ok, c.lido);
        EXPECT_EQ(dialogo.vezes, c.lido ? 0 : 1);
        if (c.lido) {
            EXPECT_EQ(zona, QString::fromLatin1(c.zona));
            EXPECT_EQ(elipsoide, c.elipsoide);
            EXPECT_EQ(fator, c.fator);
        } else {
            // Cancelled: nothing changes, the file stays as it was.
            EXPECT_EQ(zona, QStringLiteral("22K"));
            EXPECT_EQ(elipsoide, 19);
            EXPECT_EQ(fator, 1.0);
            // A cancelled dialog does not rewrite the unreadable file.
            EXPECT_EQ(Ler(geo), c.conteudo);
        }
    }
}

TEST(ConfigurarDGNTest, TheDefaultEntryStandsForTheProcessEllipsoid)
{
    QTemporaryDir dir;
    TDialogoRoteirizado dialogo;
    dialogo.acao = [](TfrmConfigurarDGN& d) {
        // Index 0 is the Default entry.
        d.ComboBox1->setCurrentIndex(0);
        return int(QDialog::Accepted);
    };
    QString zona = QStringLiteral("22K");
    int elipsoide = 19;
    double fator = 1000.0;
    ASSERT_TRUE(TfrmConfigurarDGN::Executar(dir.filePath(QStringLiteral("x.dgn")), zona, elipsoide, fator));
    // The Default entry is reported as UTM_ELIPSOIDE and saved with its combo text. The factor of
    // 1000 passed in shows as kilometres and is written as "kilometros".
    EXPECT_EQ(elipsoide, UTM_ELIPSOIDE);
    EXPECT_EQ(zona, QStringLiteral("22K"));
    EXPECT_EQ(fator, 1000.0);
    EXPECT_EQ(LerArquivoLatin1(dir.filePath(QStringLiteral("x.geo"))),
              QStringLiteral("Fuso=22\r\nZona=K\r\nElipsoide=     [ Default ]\r\nUnidade=kilometros\r\n"));
}

// ---------------------------------------------------------------------------
// Records a plug-in may get wrong

TEST(DGNRegistrosTest, BrokenRecordsRaiseAndAddNothing)
{
    TGISObjetoList lista;
    // The handler is driven directly, the way a plug-in's CallBack calls would drive it: a kind
    // number plus a pointer to its record.
    TTratadorDeArquivosDGN tratador(&lista);
    const TPluginCoordenada pontos[2] = {{1.0, 2.0}, {3.0, 4.0}};
    // A vertex count with no array, and a count of -1 with a real array.
    TPluginLinha semVertices{3, nullptr, 0, 1, 0, {0, 0}};
    TPluginLinha negativa{-1, pontos, 0, 1, 0, {0, 0}};
    TPluginArea areaSemVertices{2, nullptr, 0, 0, 1, 0, 0, 0};
    TPluginAreaCircular raioNaN{{1.0, 2.0}, std::nanf(""), 1.0f, 0.0f, 0.0f};
    // 1e9 degrees × 3600 = 3.6e12 arc-seconds, far beyond the range of a 32-bit int.
    TPluginPonto foraDosInteiros{{1e9, 0.0}, 0};
    const struct {
        const char* caso;
        uint16_t tipo;
        const void* registro;
    } casos[] = {
        {"point without record", PLUGIN_DGN_PONTO, nullptr},
        {"picture without record", PLUGIN_DGN_IMAGEM, nullptr},
        {"line without vertex array", PLUGIN_DGN_LINHA, &semVertices},
        {"line with a negative count", PLUGIN_DGN_LINHA, &negativa},
        {"area without vertex array", PLUGIN_DGN_AREA, &areaSemVertices},
        {"circular area with a radius that is no number", PLUGIN_DGN_AREA_CIRCULAR, &raioNaN},
        {"latitude beyond the integers of arc-seconds", PLUGIN_DGN_PONTO, &foraDosInteiros},
    };
    for (const auto& c : casos) {
        // Every broken record must raise and leave the list empty.
        EXPECT_THROW(tratador.CallBack(c.tipo, c.registro), Exception) << c.caso;
        EXPECT_EQ(lista.Count(), 0) << c.caso;
    }
    // Kinds without a record type are ignored, even without a record.
    EXPECT_EQ(tratador.CallBack(0, nullptr), 1);
    EXPECT_EQ(tratador.CallBack(6, nullptr), 1);
    EXPECT_EQ(lista.Count(), 0);
}

TEST(DGNRegistrosTest, UtmValuesAreScaledByTheUnitBeforeConversion)
{
    // Conversion alone needs no list.
    TTratadorDeArquivosDGN tratador(nullptr);
    tratador.UTM = true;
    tratador.Zona = QStringLiteral("23K");
    tratador.Elipsoide = 25;
    tratador.Fator = 1000.0;
    // The factor turns units into metres: 7500 km × 1000 = 7,500,000 m. This gives the same
    // position as the raw metres with a factor of 1.
    EXPECT_EQ(tratador.ConvertePonto(7500.0, 300.0), GISPosicao(-81342, -169004));
    tratador.Fator = 1.0;
    EXPECT_EQ(tratador.ConvertePonto(7500000.0, 300000.0), GISPosicao(-81342, -169004));
    tratador.UTM = false;
    // Degrees skip the factor: -43.25 × 3600 = -155700.
    EXPECT_EQ(tratador.ConvertePonto(-22.5, -43.25), GISPosicao(-81000, -155700));
}
