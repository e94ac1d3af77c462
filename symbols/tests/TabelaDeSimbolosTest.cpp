/*
 * Tests for the symbol table: writing and reading its text file, errors on malformed input, the
 * registry of symbol kinds and handlers, the owning symbol list, and how font, picture and buffer
 * symbols are drawn. The helpers build symbols and files in a temporary folder. A parameterised
 * fixture runs the file tests once with '.' and once with ',' as the decimal separator, and
 * expects the same bytes under both. Contador observers show that Importar notifies once per read
 * and Exportar never does. The drawing tests paint into white images and measure what was inked
 * with Tinta.
 */
#include "sondrik/TabelaDeSimbolos.h"
#include "merrowin/Excecoes.h"
#include "merrowin/Numeros.h"
#include "LimiteDeArquivo.h"
#include "PastasAssentadas.h"
#include "TrocaNaAbertura.h"
#include "merrowin/Texto.h"
#include <QFileInfo>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content that is not empty.
QByteArray Ler(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void Gravar(const QString& caminho, const QByteArray& dados)
{
    // Parent folders are created first, so callers can write straight into sub-folders such as
    // "img/" or "fotos/".
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test
    // carries on and fails on its own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// Observer that counts each AtualizarServer notification sent by the table it was added to.
class Contador : public IObServer {
public:
    void AtualizarServer(ISubject*) override { ++vezes; }
    int vezes = 0;
};

// A class of its own that no handler knows (lookups are by exact class).
class TSimboloDesconhecido : public TSimboloFonte {
public:
    // Criar returns a fresh instance of this same class; the registry test relies on that to tell
    // which class a factory built.
    ISimbolo* Criar() const override { return new TSimboloDesconhecido; }
};

// The character is converted to unsigned char, so only values 0 to 255 survive unchanged; the
// tests use 65, 66, 68 and 233.
TSimboloFonte* NovaFonte(int caractere, int charset, double proporcao, const QString& face)
{
    auto* s = new TSimboloFonte;
    s->Caractere = static_cast<unsigned char>(caractere);
    s->CharSet = charset;
    s->Proporcao = proporcao;
    s->Fonte.setFamily(face);
    return s;
}

// Loads through LerArquivo at creation, so the picture, or its absence, is resolved against pasta
// before any export or drawing.
TSimboloGrafico* NovoGrafico(const QString& nome, const QString& pasta = QString())
{
    auto* s = new TSimboloGrafico;
    s->LerArquivo(nome, pasta);
    return s;
}

// A 3 x 2 bitmap whose bottom-left pixel (the transparent colour) is green
// and whose top-left pixel is red.
void GravarBitmap(const QString& caminho)
{
    // RGB32 saved as BMP keeps exact colours, so later checks can compare pixels for equality.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(0, 255, 0));
    img.setPixelColor(0, 0, QColor(255, 0, 0));
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    ASSERT_TRUE(img.save(caminho, "BMP"));
}

// The symbol-table file of the table built by Preencher, byte for byte.
const QByteArray kArquivoEsperado(
    "    3\r\n"
    "Fonte      \"Posto \"\"A\"\"\"           65     1 1.50 DejaVu Sans \r\n"
    "Grafico    \"A\xE7ude\"              img\\Posto.BMP \r\n"
    "Composto   \"\"                       2 \r\n"
    "Fonte         233     2 0.25 Wingdings \r\n"
    "Composto        1 \r\n"
    "Grafico     b.png \r\n");

// The parameter is the decimal-separator character that each test installs through
// TSeparadorDecimalTemporario.
class TabelaDeSimbolosArquivo : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Caminho(const QString& nome) const { return dir.filePath(nome); }

    // Font, picture and a composite (font + composite of a picture); the
    // third symbol has no label.
    void Preencher(TTabelaDeSimbolos& t)
    {
        // Proporcao 1.5 is expected as "1.50" in the file: two decimals with a point, whichever
        // separator is in force.
        t.Simbolos().Add(NovaFonte(65, 1, 1.5, QStringLiteral("DejaVu Sans")));
        // The stored name has a backslash and a different case from the "img/posto.bmp" that
        // GravarBitmap writes, and the expected file keeps it as given: "img\Posto.BMP".
        t.Simbolos().Add(NovoGrafico(QStringLiteral("img\\Posto.BMP"), dir.path()));
        auto* c = new TSimboloComposto;
        c->Simbolos.Add(NovaFonte(233, 2, 0.25, QStringLiteral("Wingdings")));
        auto* interno = new TSimboloComposto;
        // b.png never exists, yet the symbol is still exported as "Grafico b.png".
        interno->Simbolos.Add(NovoGrafico(QStringLiteral("b.png"), dir.path()));
        c->Simbolos.Add(interno);
        t.Simbolos().Add(c);
        // Only two labels for three symbols: the third is written as an empty "" label. Inner
        // symbols of a composite get no label field at all, and the quotes inside the first label
        // are doubled in the file.
        t.AtribuirRotulos({QStringLiteral("Posto \"A\""), QString::fromUtf8("Açude")});
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_P(TabelaDeSimbolosArquivo, ExportWritesTheExactBytes)
{
    // Installs the parameter as the separator for this test; kArquivoEsperado is the same for both
    // values.
    TSeparadorDecimalTemporario sep{QLatin1Char(GetParam())};
    GravarBitmap(Caminho(QStringLiteral("img/posto.bmp")));
    TTabelaDeSimbolos t;
    Preencher(t);
    Contador obs;
    // Exportar sends no notification, so obs.vezes must stay 0.
    t.AdicionarObserver(&obs);
    const QString arquivo = Caminho(QStringLiteral("simbolos.txt"));
    t.Exportar(arquivo);
    EXPECT_EQ(Ler(arquivo), kArquivoEsperado);
    // Exportar records the path it wrote as the table's file name.
    EXPECT_EQ(t.NomeArquivo(), arquivo);
    EXPECT_EQ(obs.vezes, 0);
}

TEST_P(TabelaDeSimbolosArquivo, ReadingWhatWeWriteGivesTheSameTable)
{
    TSeparadorDecimalTemporario sep{QLatin1Char(GetParam())};
    // The picture lies in a sub-folder of the table, in another case than
    // the stored name, which also uses a backslash.
    GravarBitmap(Caminho(QStringLiteral("img/posto.bmp")));
    Gravar(Caminho(QStringLiteral("simbolos.txt")), kArquivoEsperado);
    // Current folder is noted so the test can check that Importar leaves it unchanged while it
    // resolves picture names against the table's folder.
    const QString pastaAtual = QDir::currentPath();

    TTabelaDeSimbolos t;
    Contador obs;
    t.AdicionarObserver(&obs);
    t.Importar(Caminho(QStringLiteral("simbolos.txt")));
    // Exactly one notification for the whole read, not one per symbol.
    EXPECT_EQ(obs.vezes, 1);
    EXPECT_EQ(QDir::currentPath(), pastaAtual);
    ASSERT_EQ(t.Simbolos().Count(), 3);
    // The third symbol had "" in the file and reads back as a null QString.
    EXPECT_EQ(t.Rotulos(), QStringList({QStringLiteral("Posto \"A\""), QString::fromUtf8("Açude"), QString()}));

    auto* f = dynamic_cast<TSimboloFonte*>(t.Simbolos()[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caractere, 65);
    EXPECT_EQ(f->CharSet, 1);
    EXPECT_DOUBLE_EQ(f->Proporcao, 1.5);
    EXPECT_EQ(f->Fonte.family(), QStringLiteral("DejaVu Sans"));

    auto* g = dynamic_cast<TSimboloGrafico*>(t.Simbolos()[1]);
    ASSERT_NE(g, nullptr);
    // NomeArquivo keeps the stored text, while the picture was still found as img/posto.bmp
    // despite the backslash and the different case.
    EXPECT_EQ(g->NomeArquivo, QStringLiteral("img\\Posto.BMP"));
    ASSERT_FALSE(g->Imagem.isNull());
    EXPECT_EQ(g->Imagem.size(), QSize(3, 2));

    auto* c = dynamic_cast<TSimboloComposto*>(t.Simbolos()[2]);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Simbolos.Count(), 2);
    auto* f2 = dynamic_cast<TSimboloFonte*>(c->Simbolos[0]);
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->Caractere, 233);
    EXPECT_EQ(f2->CharSet, 2);
    EXPECT_DOUBLE_EQ(f2->Proporcao, 0.25);
    auto* interno = dynamic_cast<TSimboloComposto*>(c->Simbolos[1]);
    ASSERT_NE(interno, nullptr);
    ASSERT_EQ(interno->Simbolos.Count(), 1);
    auto* g2 = dynamic_cast<TSimboloGrafico*>(interno->Simbolos[0]);
    ASSERT_NE(g2, nullptr);
    EXPECT_EQ(g2->NomeArquivo, QStringLiteral("b.png"));
    EXPECT_TRUE(g2->Imagem.isNull());  // a missing picture is no error

    // Written again, the same bytes; read a second time, twice the symbols.
    t.Exportar(Caminho(QStringLiteral("de-novo.txt")));
    // A round trip reproduces the file byte for byte.
    EXPECT_EQ(Ler(Caminho(QStringLiteral("de-novo.txt"))), kArquivoEsperado);
    // Importar appends to the table rather than replacing it: 3 + 3 = 6 symbols, and labels stay
    // in step.
    t.Importar(Caminho(QStringLiteral("simbolos.txt")));
    EXPECT_EQ(t.Simbolos().Count(), 6);
    EXPECT_EQ(t.Rotulos().size(), 6);
}

TEST_P(TabelaDeSimbolosArquivo, ReadsLabelFormsCommentsAndLooseNumbers)
{
    TSeparadorDecimalTemporario sep{QLatin1Char(GetParam())};
    // Looser forms the reader must accept: text after the count, a label in single quotes, a label
    // after '=', numbers split across lines, an unquoted label ended by a tab, trailing //
    // comments and an LF-only line end.
    Gravar(Caminho(QStringLiteral("t.txt")),
           QByteArray("  4 rest of the count line\r\n"
                      "Fonte      'Rio Doce'  66 0 2.5 DejaVu Sans // comment\r\n"
                      "Grafico    =Posto x.bmp // nothing\n"
                      "Fonte      \"\" 1\r\n 2\r\n 0.75 Serif \r\n"
                      "Fonte      Rio\t68 0 1 Serif\r\n"));
    TTabelaDeSimbolos t;
    t.Importar(Caminho(QStringLiteral("t.txt")));
    ASSERT_EQ(t.Simbolos().Count(), 4);
    // From 'Rio Doce', =Posto, "" and the unquoted Rio before the tab.
    EXPECT_EQ(t.Rotulos(), QStringList({QStringLiteral("Rio Doce"), QStringLiteral("Posto"), QString(),
                                        QStringLiteral("Rio")}));
    EXPECT_EQ(dynamic_cast<TSimboloFonte*>(t.Simbolos()[3])->Caractere, 68);
    auto* f = dynamic_cast<TSimboloFonte*>(t.Simbolos()[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caractere, 66);
    EXPECT_DOUBLE_EQ(f->Proporcao, 2.5);
    EXPECT_EQ(f->Fonte.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dynamic_cast<TSimboloGrafico*>(t.Simbolos()[1])->NomeArquivo, QStringLiteral("x.bmp"));
    // Fields run Caractere, CharSet, Proporcao, so "" 1 / 2 / 0.75 across three lines gives
    // CharSet 2 and Proporcao 0.75.
    auto* f3 = dynamic_cast<TSimboloFonte*>(t.Simbolos()[2]);
    ASSERT_NE(f3, nullptr);
    EXPECT_EQ(f3->CharSet, 2);
    EXPECT_DOUBLE_EQ(f3->Proporcao, 0.75);
    EXPECT_EQ(f3->Fonte.family(), QStringLiteral("Serif"));
}

// Names the instances Ponto and Virgula for '.' and ','.
INSTANTIATE_TEST_SUITE_P(Separadores, TabelaDeSimbolosArquivo, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "Ponto" : "Virgula"; });

// ---------------------------------------------------------------------------

class TabelaDeSimbolosErros : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Caminho(const char* nome) const { return dir.filePath(QString::fromLatin1(nome)); }
    QTemporaryDir dir;
};

TEST_F(TabelaDeSimbolosErros, MalformedFilesGiveClearErrors)
{
    struct Caso {
        const char* conteudo;
        const char* mensagem;  // nullptr: only the error class matters
    };
    // A case's mensagem is only a flag: when it is not null, the error text is compared with this
    // string, not with mensagem itself.
    const QString invalido = QStringLiteral("Arquivo em formato inválido!");
    const Caso casos[] = {
        // A composite announcing more sub-symbols than follow.
        {"    1\r\nComposto   \"c\"     2 \r\nFonte         65     1 1.00 Arial \r\n", "invalido"},
        {"    2\r\nComposto   \"c\"     2 \r\nFonte         65     1 1.00 Arial \r\n"
         "Fonte      \"x\"       66     1 1.00 Arial \r\n", "invalido"},
        // ... or fewer.
        {"    1\r\nComposto   \"c\"     1 \r\nFonte         65     1 1.00 Arial \r\n"
         "Fonte         66     1 1.00 Arial \r\n", "invalido"},
        // A sub-symbol of an unknown kind.
        {"    1\r\nComposto   \"c\"     1 \r\nNada          65     1 1.00 Arial \r\n", "invalido"},
        {"", nullptr},
        {"    1\r\nFonte      \"a\"      6x     1 1.00 Arial \r\n", nullptr},
        {"    1\r\nFonte      \"a\"      65     1 1,00 Arial \r\n", nullptr},
    };
    // Each case overwrites the same file and reads it into a fresh table.
    for (const Caso& caso : casos) {
        Gravar(Caminho("ruim.txt"), QByteArray(caso.conteudo));
        TTabelaDeSimbolos t;
        try {
            t.Importar(Caminho("ruim.txt"));
            // Reaching this line means Importar accepted the malformed case.
            ADD_FAILURE() << "no error for: " << caso.conteudo;
        } catch (const EInOutError& e) {
            if (caso.mensagem) {
                EXPECT_EQ(e.Mensagem(), invalido) << caso.conteudo;
            }
        }
        // Whatever was read before the error, symbols and labels must still have the same count.
        EXPECT_EQ(t.Simbolos().Count(), t.Rotulos().size());
    }
}

// A picture that fails to decode inside a composite raises an error naming that picture, not the
// generic invalid-format message.
TEST_F(TabelaDeSimbolosErros, UnreadablePictureInsideACompositeKeepsItsOwnError)
{
    Gravar(Caminho("ruim.bmp"), QByteArray("not a picture"));
    Gravar(Caminho("t.txt"), QByteArray("    1\r\nComposto   \"c\"     1 \r\nGrafico     ruim.bmp \r\n"));
    TTabelaDeSimbolos t;
    try {
        t.Importar(Caminho("t.txt"));
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("ruim.bmp"))) << e.what();
    }
}

TEST_F(TabelaDeSimbolosErros, MissingFileAndUnknownKind)
{
    TTabelaDeSimbolos t;
    try {
        t.Importar(Caminho("nao-existe.txt"));
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        // A missing table file has its own message, distinct from the invalid-format one.
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O arquivo selecionado não está disponível ou não existe!"));
    }
    // Symbols read before the error stay, labels in step.
    Gravar(Caminho("t.txt"), QByteArray("    2\r\nFonte      \"a\"  65 1 1.00 Arial\r\nCirculo    \"b\" 1\r\n"));
    // The kind Circulo has no handler; the error is caught as the broader Exception and its
    // message names the tag.
    try {
        t.Importar(Caminho("t.txt"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O Tratador de Símbolo para o tipo <Circulo> não foi registrado!"));
    }
    // The Fonte read before the failure stays, with its label "a".
    EXPECT_EQ(t.Simbolos().Count(), 1);
    EXPECT_EQ(t.Rotulos(), QStringList({QStringLiteral("a")}));
}

TEST_F(TabelaDeSimbolosErros, FailedExportKeepsTheOldFile)
{
    const QByteArray antigo("    0\r\n");
    Gravar(Caminho("t.txt"), antigo);
    TTabelaDeSimbolos t;
    t.Simbolos().Add(NovaFonte(65, 1, 1, QStringLiteral("Arial")));
    auto* c = new TSimboloComposto;
    // TSimboloDesconhecido has no handler, and since a class lookup that fails gives no kind name,
    // the message shows an empty "<>".
    c->Simbolos.Add(new TSimboloDesconhecido);
    t.Simbolos().Add(c);
    try {
        t.Exportar(Caminho("t.txt"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O Tratador de Símbolo para o tipo <> não foi registrado!"));
    }
    // The old file is untouched, so Exportar does not overwrite the target until every symbol has
    // been handled.
    EXPECT_EQ(Ler(Caminho("t.txt")), antigo);
    // A folder that does not exist: the error reaches the caller.
    t.Simbolos().Delete(1);
    // Exportar does not create missing folders, unlike the Gravar helper.
    EXPECT_THROW(t.Exportar(Caminho("falta/t.txt")), EInOutError);

    // The write itself fails part-way (a full disk): the old file stays whole
    // and no temporary file is left beside it.
    for (int i = 0; i < 40; ++i)
        t.Simbolos().Add(NovaFonte(65 + i % 26, 1, 1, QStringLiteral("Arial")));
    // The folder is listed beforehand, so any temporary file left behind by the failed write would
    // show up.
    const QStringList antes = EntradasDaPasta(QFileInfo(Caminho("t.txt")).path());
    {
        // While limite lives, writes past 128 bytes fail, and the 41 font lines are longer than
        // that; Ativo must hold, or the part-way failure would not happen.
        TLimiteDeArquivo limite(128);
        ASSERT_TRUE(limite.Ativo());
        EXPECT_THROW(t.Exportar(Caminho("t.txt")), EInOutError);
    }
    EXPECT_EQ(Ler(Caminho("t.txt")), antigo);
    // The folder lists exactly the same entries as before.
    EXPECT_EQ(EntradasDaPasta(QFileInfo(Caminho("t.txt")).path()), antes);
}

// A count of 0 still notifies observers once.
TEST_F(TabelaDeSimbolosErros, EmptyCountStillNotifies)
{
    Gravar(Caminho("vazio.txt"), QByteArray("    0\r\n"));
    TTabelaDeSimbolos t;
    Contador obs;
    t.AdicionarObserver(&obs);
    t.Importar(Caminho("vazio.txt"));
    EXPECT_EQ(t.Simbolos().Count(), 0);
    EXPECT_EQ(obs.vezes, 1);
}

TEST_F(TabelaDeSimbolosErros, LabelLineBreaksAreWrittenAsBlanks)
{
    TTabelaDeSimbolos t;
    t.Simbolos().Add(NovaFonte(65, 1, 1, QStringLiteral("Arial")));
    t.Simbolos().Add(NovaFonte(66, 1, 1, QStringLiteral("Arial")));
    // CR and LF in a label are written as one blank each ("um\r\ndois" reads back as "um  dois"),
    // and a lone quote survives the doubling.
    t.AtribuirRotulos({QStringLiteral("um\r\ndois"), QStringLiteral("\"")});
    t.Exportar(Caminho("t.txt"));
    TTabelaDeSimbolos lida;
    lida.Importar(Caminho("t.txt"));
    EXPECT_EQ(lida.Rotulos(), QStringList({QStringLiteral("um  dois"), QStringLiteral("\"")}));
}

// ---------------------------------------------------------------------------

TEST(RegistroDeSimbolos, KindsAndLookups)
{
    // The three built-in kinds come first and in this order; other code may register more after
    // them.
    const QStringList tipos = TListaSimbolo::TiposRegistrados();
    ASSERT_GE(tipos.size(), 3);
    EXPECT_EQ(tipos.mid(0, 3), QStringList({QStringLiteral("Fonte"), QStringLiteral("Grafico"),
                                             QStringLiteral("Composto")}));
    // Names are compared ignoring case.
    EXPECT_NE(TListaSimbolo::ObterRegistro(QStringLiteral("GRAFICO")), nullptr);

    // Lookup by exact class: a descendant of a registered class is unknown.
    QString nome = QStringLiteral("intacto");
    TFabricaTratador tratador;
    // A failed lookup leaves nome as it was; a successful one overwrites it with the registered
    // name.
    EXPECT_FALSE(TListaSimbolo::ObterTratadorDeSimbolo(typeid(TSimboloDesconhecido), nome, tratador));
    EXPECT_EQ(nome, QStringLiteral("intacto"));
    EXPECT_TRUE(TListaSimbolo::ObterTratadorDeSimbolo(typeid(TSimboloComposto), nome, tratador));
    EXPECT_EQ(nome, QStringLiteral("Composto"));
    EXPECT_TRUE(static_cast<bool>(tratador));

    // The Remover guard unregisters "Desconhece", spelled in lower case, when the scope ends, even
    // if an ASSERT returns early, so later tests see the registry as before.
    TListaSimbolo::RegistrarTratadorDeSimbolo<TSimboloDesconhecido, TTratadorDeSimboloFonte>(
        QStringLiteral("Desconhece"));
    struct Remover {
        ~Remover() { TListaSimbolo::RemoverRegistroTratadorDeSimbolo(QStringLiteral("desconhece")); }
    } remover;
    TFabricaSimbolo simbolo;
    // A lookup by name yields both the handler and a factory that builds a TSimboloDesconhecido.
    ASSERT_TRUE(TListaSimbolo::ObterTratadorDeSimbolo(QStringLiteral("DESCONHECE"), tratador, simbolo));
    std::unique_ptr<ISimbolo> s(simbolo());
    EXPECT_NE(dynamic_cast<TSimboloDesconhecido*>(s.get()), nullptr);

    try {
        // A name already registered is refused whatever its case.
        TListaSimbolo::RegistrarTratadorDeSimbolo<TSimboloFonte, TTratadorDeSimboloFonte>(
            QStringLiteral("fonte"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("O tratador de Símbolo para o tipo <fonte> já foi registrado!!"));
    }
    // An 11-character name is refused, and no entry is left behind.
    EXPECT_THROW((TListaSimbolo::RegistrarTratadorDeSimbolo<TSimboloFonte, TTratadorDeSimboloFonte>(
                     QStringLiteral("NomeComOnze"))),
                 Exception);
    EXPECT_EQ(TListaSimbolo::ObterRegistro(QStringLiteral("NomeComOnze")), nullptr);

    // Removing a name that was never registered is silently ignored.
    TListaSimbolo::RemoverRegistroTratadorDeSimbolo(QStringLiteral("nenhum"));  // ignored
    // Only "Desconhece" has been added here, because remover has not run yet.
    EXPECT_EQ(TListaSimbolo::TiposRegistrados().size(), tipos.size() + 1);
}

TEST(ListaSimbolo, OwnsCopiesAndReportsIndexErrors)
{
    TListaSimbolo l;
    auto* a = NovaFonte(65, 1, 1, QStringLiteral("Arial"));
    l.Add(a);
    auto* c = new TSimboloComposto;
    c->Simbolos.Add(NovaFonte(66, 1, 2, QStringLiteral("Serif")));
    // Insert at 0 pushes a to index 1.
    l.Insert(0, c);
    EXPECT_EQ(l.IndexOf(a), 1);
    // Indexes past Count, and negative ones, raise EListError.
    EXPECT_THROW(l.ObterSimbolo(2), EListError);
    EXPECT_THROW(l.Delete(-1), EListError);

    TListaSimbolo copia;
    // Adding a list copies each symbol deeply: a new composite with new sub-symbols carrying the
    // same values.
    copia.Add(l);
    ASSERT_EQ(copia.Count(), 2);
    auto* cc = dynamic_cast<TSimboloComposto*>(copia.First());
    ASSERT_NE(cc, nullptr);
    EXPECT_NE(cc, c);
    ASSERT_EQ(cc->Simbolos.Count(), 1);
    EXPECT_NE(cc->Simbolos.First(), c->Simbolos.First());
    EXPECT_DOUBLE_EQ(dynamic_cast<TSimboloFonte*>(cc->Simbolos.First())->Proporcao, 2.0);
    // Assigning a composite to a font symbol is refused with an Exception.
    EXPECT_THROW(a->Assign(*c), Exception);

    // Extract takes a out of the list without freeing it; ownership passes to the unique_ptr.
    std::unique_ptr<ISimbolo> fora(l.Extract(a));
    EXPECT_EQ(fora.get(), a);
    EXPECT_EQ(l.Count(), 1);
    // Remove gives -1 for a pointer that is not in the list.
    EXPECT_EQ(l.Remove(a), -1);

    int mudancas = 0;
    // DoChange calls the OnChange callback.
    l.OnChange = [&] { ++mudancas; };
    l.DoChange();
    EXPECT_EQ(mudancas, 1);
}

TEST(TabelaDeSimbolos, LabelsObserversAndClear)
{
    TTabelaDeSimbolos t;
    Contador obs;
    t.AdicionarObserver(&obs);
    t.Simbolos().Add(NovaFonte(65, 1, 1, QStringLiteral("Arial")));
    t.AtribuirRotulos({QStringLiteral("a")});
    t.Simbolos().DoChange();
    // Add, AtribuirRotulos and DoChange together give two notifications.
    EXPECT_EQ(obs.vezes, 2);
    EXPECT_EQ(t.ObterRotulo(0), QStringLiteral("a"));
    // Label indexes out of range give an empty string, unlike symbol indexes, which throw.
    EXPECT_EQ(t.ObterRotulo(-1), QString());
    EXPECT_EQ(t.ObterRotulo(1), QString());
    t.Limpar();
    EXPECT_EQ(t.Simbolos().Count(), 0);
    EXPECT_TRUE(t.Rotulos().isEmpty());
    // Limpar empties symbols and labels without notifying.
    EXPECT_EQ(obs.vezes, 2);
    // The default transparent colour is the same magenta the buffer test fills as transparent.
    EXPECT_EQ(t.CorTransparente(), static_cast<TColor>(0xFF00FF));
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Bounding rectangle of every pixel that differs from fundo, built as a union of 1x1 rectangles;
// an empty QRect when nothing was drawn.
QRect Tinta(const QImage& img, QRgb fundo)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != fundo)
                r |= QRect(x, y, 1, 1);
    return r;
}

}  // namespace

TEST(DesenhoDeSimbolos, FontSymbolLiesCentredInTheSquare)
{
    // Two origins check that the glyph follows the rectangle's position, not just its size.
    for (const QPoint origem : {QPoint(0, 0), QPoint(30, 20)}) {
        // The 10-pixel margin beyond the square lets ink outside it be seen.
        QImage img(origem.x() + 40 + 10, origem.y() + 40 + 10, QImage::Format_RGB32);
        img.fill(Qt::white);
        TSimboloFonte s;
        s.Caractere = 'O';
        s.Fonte.setFamily(QStringLiteral("DejaVu Sans"));
        {
            QPainter p(&img);
            p.setPen(QColor(255, 0, 0));
            s.Desenhar(p, QRect(origem, QSize(40, 40)));
        }
        const QRect tinta = Tinta(img, qRgb(255, 255, 255));
        ASSERT_FALSE(tinta.isEmpty());
        EXPECT_TRUE(QRect(origem, QSize(40, 40)).contains(tinta)) << tinta.x() << "," << tinta.y();
        // Centre of the ink relative to the square's origin; for a 40 x 40 square it must lie
        // within 2 pixels of (20, 20).
        const QPointF centro = QRectF(tinta).center() - QPointF(origem);
        EXPECT_NEAR(centro.x(), 20.0, 2.0);
        EXPECT_NEAR(centro.y(), 20.0, 2.0);
        // The glyph fills much of the square, in the pen's colour.
        EXPECT_GE(tinta.height(), 20);
        EXPECT_LE(tinta.width(), 40);
        // One pixel inside the left edge at mid-height, on the stroke of the 'O'; the thresholds
        // allow for antialiasing.
        const QColor meio = img.pixelColor(tinta.left() + 1, tinta.center().y());
        EXPECT_GT(meio.red(), 200);
        EXPECT_LT(meio.green(), 150);
    }
}

TEST(DesenhoDeSimbolos, ProportionShrinksAndEmptyRectanglesDrawNothing)
{
    QImage img(40, 40, QImage::Format_RGB32);
    TSimboloFonte s;
    s.Caractere = 'O';
    s.Fonte.setFamily(QStringLiteral("DejaVu Sans"));
    // Repaints from white and returns the height of the ink for the given proportion and
    // rectangle.
    auto altura = [&](double proporcao, QRect r) {
        img.fill(Qt::white);
        s.Proporcao = proporcao;
        QPainter p(&img);
        p.setPen(Qt::black);
        s.Desenhar(p, r);
        // The painter is ended before reading pixels, so all painting has reached the image.
        p.end();
        return Tinta(img, qRgb(255, 255, 255)).height();
    };
    const int cheia = altura(1.0, QRect(0, 0, 40, 40));
    const int metade = altura(0.5, QRect(0, 0, 40, 40));
    // Proporcao 0.5 gives about half the height of 1.0, within 3 pixels.
    EXPECT_NEAR(metade, cheia / 2.0, 3.0);
    // Zero width or zero height draws nothing.
    EXPECT_EQ(altura(1.0, QRect(0, 0, 0, 40)), 0);
    EXPECT_EQ(altura(1.0, QRect(0, 0, 40, 0)), 0);
}

TEST(DesenhoDeSimbolos, RotatedDrawingAndIndexErrors)
{
    TTabelaDeSimbolos t;
    auto* s = new TSimboloFonte;
    s->Caractere = 'X';
    s->Fonte.setFamily(QStringLiteral("DejaVu Sans"));
    t.Simbolos().Add(s);
    QImage a(40, 40, QImage::Format_RGB32), b(40, 40, QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    {
        QPainter pa(&a), pb(&b);
        t.Desenhar(0, pa, QRect(0, 0, 40, 40));
        t.DesenharRotacionado(0, pb, QRect(0, 0, 40, 40), 1.2);
        // Index 1 is past the only symbol and -1 is negative; both raise EListError.
        EXPECT_THROW(t.Desenhar(1, pa, QRect(0, 0, 40, 40)), EListError);
        EXPECT_THROW(t.DesenharRotacionado(-1, pb, QRect(0, 0, 40, 40), 0), EListError);
    }
    EXPECT_EQ(a, b);
    QImage c(40, 40, QImage::Format_RGB32);
    c.fill(Qt::white);
    {
        QPainter pc(&c);
        t.DesenharRotacionado(1, pc, QRect(0, 0, 40, 40), 0);
    }
    EXPECT_TRUE(Tinta(c, qRgb(255, 255, 255)).isEmpty());
}

TEST(DesenhoDeSimbolos, PictureTransparencyIsTheBottomLeftColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GravarBitmap(dir.filePath(QStringLiteral("p.bmp")));
    TSimboloGrafico g;
    // Spaces around the name are trimmed and its case differs from the file "p.bmp"; the trimmed
    // name keeps its own case.
    g.LerArquivo(QStringLiteral("  P.BMP "), dir.path());
    EXPECT_EQ(g.NomeArquivo, QStringLiteral("P.BMP"));
    ASSERT_FALSE(g.Imagem.isNull());
    // Pixel (0,0) is the red one and stays opaque; (2,1) is green like the bottom-left pixel and
    // becomes fully transparent.
    EXPECT_EQ(qAlpha(g.Imagem.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(g.Imagem.pixel(2, 1)), 0);

    // Stretched over 6 x 4: the red pixel covers the top-left 2 x 2 cells,
    // the green ones leave the background.
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // 3 x 2 stretched to 6 x 4: each source pixel covers 2 x 2 target pixels.
        g.Desenhar(p, QRect(0, 0, 6, 4));
    }
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(255, 0, 0));
    // (4,3) and (4,0) come from the green source pixels (2,1) and (2,0), which are transparent, so
    // the white shows through.
    EXPECT_EQ(img.pixelColor(4, 3), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(4, 0), QColor(255, 255, 255));

    TSimboloGrafico copia;
    copia.Assign(g);
    EXPECT_EQ(copia.NomeArquivo, g.NomeArquivo);
    // Assign copies both the name and the image.
    EXPECT_EQ(copia.Imagem, g.Imagem);

    // A file that is not a picture is an error; a missing one is not.
    Gravar(dir.filePath(QStringLiteral("ruim.bmp")), QByteArray("not a picture"));
    // A file that exists but does not decode raises EInOutError; a missing file leaves the image
    // null and still sets the name.
    EXPECT_THROW(g.LerArquivo(QStringLiteral("ruim.bmp"), dir.path()), EInOutError);
    TSimboloGrafico falta;
    falta.LerArquivo(QStringLiteral("falta.bmp"), dir.path());
    EXPECT_TRUE(falta.Imagem.isNull());
    EXPECT_EQ(falta.NomeArquivo, QStringLiteral("falta.bmp"));

    // A JPEG photograph has no transparent colour: it is drawn opaque.
    QImage foto(8, 8, QImage::Format_RGB32);
    foto.fill(QColor(0, 255, 0));
    // JPEG is lossy, so only alpha is checked, not exact colours.
    ASSERT_TRUE(foto.save(dir.filePath(QStringLiteral("foto.jpg")), "JPEG"));
    TSimboloGrafico jpeg;
    jpeg.LerArquivo(QStringLiteral("foto.jpg"), dir.path());
    ASSERT_FALSE(jpeg.Imagem.isNull());
    // The bottom-left pixel (0,7) stays opaque, unlike in the BMP case.
    EXPECT_EQ(qAlpha(jpeg.Imagem.pixel(0, 7)), 255);
    EXPECT_EQ(qAlpha(jpeg.Imagem.pixel(4, 4)), 255);
}

// A picture when the symbol table's folder is looked at, a pipe with no
// writer, a device or a socket when it is opened: the symbol neither waits
// nor reads what came in, and says which file it is and what.
TEST(DesenhoDeSimbolos, WhatTookThePicturesPlaceAtTheOpenIsRefusedWithoutWaiting)
{
    // Each case replaces the picture with another kind of file at the moment it is opened.
    for (const auto& c : TTrocaNaAbertura::Casos) {
        SCOPED_TRACE(c.tipo);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString caminho = dir.filePath(QStringLiteral("poco.bmp"));
        GravarBitmap(caminho);
        TTrocaNaAbertura troca(caminho, c.por);
        TSimboloGrafico g;
        // Ler runs the load and reports whether it waited, whether it failed, and the message it
        // got.
        const auto r = TTrocaNaAbertura::Ler(caminho, [&] { g.LerArquivo(QStringLiteral("poco.bmp"), dir.path()); });
        EXPECT_EQ(troca.Trocas(), 1);
        EXPECT_FALSE(r.esperou) << "the read waited on the pipe";
        EXPECT_TRUE(r.falhou);
        // The message quotes the full path and names the kind of file found.
        EXPECT_TRUE(r.mensagem.contains(QLatin1Char('"') + caminho + QLatin1Char('"'))) << r.mensagem.toStdString();
        EXPECT_TRUE(r.mensagem.contains(QString::fromUtf8(c.tipo))) << r.mensagem.toStdString();
        EXPECT_TRUE(g.Imagem.isNull());
    }
}

TEST(DesenhoDeSimbolos, BufferTurnedLeavesOutTheTransparentColour)
{
    TTabelaDeSimbolos t;
    // Buffer returns a reference, so the table's own buffer is replaced here.
    QImage& buffer = t.Buffer();
    buffer = QImage(5, 5, QImage::Format_RGB32);
    buffer.fill(QColor(255, 0, 255));                 // transparent
    // The centre of the 5 x 5 buffer is (2,2); the two marks sit two pixels right of it and two
    // above it.
    buffer.setPixelColor(4, 2, QColor(0, 0, 255));    // right of centre
    buffer.setPixelColor(2, 0, QColor(0, 128, 0));    // above centre
    // An antialiasing painter must still get whole pixels.
    auto desenhar = [&](double angulo) {
        QImage img(5, 5, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        t.DesenharBuffer(p, QRect(0, 0, 5, 5), angulo);
        return img;
    };
    const QImage reta = desenhar(0);
    EXPECT_EQ(reta.pixelColor(4, 2), QColor(0, 0, 255));
    EXPECT_EQ(reta.pixelColor(2, 0), QColor(0, 128, 0));
    EXPECT_EQ(reta.pixelColor(2, 2), QColor(255, 255, 255));
    // The ink is exactly the 3 x 3 box spanning (2,0) to (4,2), with no blended neighbours; the
    // centre pixel (2,2) is transparent and stays white.
    EXPECT_EQ(Tinta(reta, qRgb(255, 255, 255)), QRect(2, 0, 3, 3));

    // Half a turn mirrors through the centre.
    const QImage meia = desenhar(M_PI);
    // Blue (4,2) goes to (0,2) and green (2,0) goes to (2,4).
    EXPECT_EQ(meia.pixelColor(0, 2), QColor(0, 0, 255));
    EXPECT_EQ(meia.pixelColor(2, 4), QColor(0, 128, 0));
    EXPECT_EQ(meia.pixelColor(4, 2), QColor(255, 255, 255));

    // A quarter turn moves what was above the centre to its right and what
    // was right of it below (clockwise on the screen).
    const QImage quarto = desenhar(M_PI / 2);
    // Green at (2,0) moves to (4,2), and blue at (4,2) moves to (2,4); the ink is then the box
    // from (2,2) to (4,4).
    EXPECT_EQ(quarto.pixelColor(4, 2), QColor(0, 128, 0));
    EXPECT_EQ(quarto.pixelColor(2, 4), QColor(0, 0, 255));
    EXPECT_EQ(Tinta(quarto, qRgb(255, 255, 255)), QRect(2, 2, 3, 3));

    // Drawn into a rectangle away from the origin, larger than the buffer:
    // centred on the rectangle's middle, nothing outside the buffer's reach.
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // The 9 x 9 rectangle at (6,4) has its centre at (10,8). The buffer is not scaled, so its
        // centre (2,2) lands there: blue at (12,8), green at (10,6).
        t.DesenharBuffer(p, QRect(6, 4, 9, 9), 0);
    }
    EXPECT_EQ(img.pixelColor(6 + 4 + 2, 4 + 4), QColor(0, 0, 255));
    EXPECT_EQ(img.pixelColor(6 + 4, 4 + 4 - 2), QColor(0, 128, 0));
    EXPECT_EQ(Tinta(img, qRgb(255, 255, 255)), QRect(10, 6, 3, 3));
}

// A symbol table of many picture symbols whose pictures are missing, named
// in a folder of thousands of entries in another case than the folder's:
// reading the whole table lists each folder it names once (each symbol
// listed the folder again before: 72 s for 2,000 such symbols in a folder
// of 5,000 entries).
TEST(TabelaDeSimbolosPastas, ATableListsEachFolderItNamesOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fotos = dir.filePath(QStringLiteral("fotos"));
    ASSERT_TRUE(QDir().mkpath(fotos));
    for (int i = 0; i < 3000; ++i)
        Gravar(fotos + QStringLiteral("/foto%1.bmp").arg(i), QByteArray());
    // The only real picture, which the table names in upper case as FOTOS\POSTO.BMP.
    GravarBitmap(fotos + QStringLiteral("/posto.bmp"));

    const int simbolos = 1000;
    // The count line is right-justified to 5 characters, as in the written format ("    3").
    QByteArray texto = QByteArray::number(simbolos).rightJustified(5, ' ') + "\r\n";
    for (int i = 0; i < simbolos - 1; ++i)
        texto += "Grafico    \"g" + QByteArray::number(i) + "\"  FOTOS\\falta" + QByteArray::number(i) + ".BMP \r\n";
    texto += "Grafico    \"posto\"  FOTOS\\POSTO.BMP \r\n";
    const QString arquivo = dir.filePath(QStringLiteral("simbolos.txt"));
    Gravar(arquivo, texto);
    EsperarPastasAssentarem({dir.path(), fotos});

    // Global counter of folder listings, read before and after the import so only this import's
    // listings are counted.
    const qint64 listadas = PastasListadasAoLocalizar();
    TTabelaDeSimbolos t;
    t.Importar(arquivo);
    // The table's folder and fotos.
    EXPECT_EQ(PastasListadasAoLocalizar() - listadas, 2);
    ASSERT_EQ(t.Simbolos().Count(), simbolos);
    auto* posto = dynamic_cast<TSimboloGrafico*>(t.Simbolos()[simbolos - 1]);
    ASSERT_TRUE(posto);
    // The last symbol found its picture despite the case difference in both folder and file name.
    EXPECT_FALSE(posto->Imagem.isNull());
    auto* falta = dynamic_cast<TSimboloGrafico*>(t.Simbolos()[0]);
    ASSERT_TRUE(falta);
    // The first symbol's picture is missing, which gives a null image and no error.
    EXPECT_TRUE(falta->Imagem.isNull());
}
