// Layer XML files: the exact bytes of a written layer, objects written and
// read back under either decimal separator, what the reader makes of files of
// other producers, refused values and files, and damaged files that must only
// ever raise our own errors.
#include "telvarn/ReconheceArquivoXML.h"

#include "EntradasHostis.h"
#include "telvarn/GISElementos.h"
#include "telvarn/GISTrajeto.h"

#include "merrowin/GISUtils.h"
#include "merrowin/Numeros.h"
#include "merrowin/Texto.h"
#include "sondrik/DocumentoXML.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>

namespace {

// Restores the colour-table switch.
struct TTabelaDeSimbolosTemporaria {
    explicit TTabelaDeSimbolosTemporaria(bool usar) : antes(USAR_TABELA_DE_SIMBOLOS)
    {
        USAR_TABELA_DE_SIMBOLOS = usar;
    }
    ~TTabelaDeSimbolosTemporaria() { USAR_TABELA_DE_SIMBOLOS = antes; }
    bool antes;
};

TGISPosicaoList* Parte(std::initializer_list<TGISPosicao> pontos)
{
    return new TGISPosicaoList(QVector<TGISPosicao>(pontos));
}

// The world points of every part of a line.
QVector<QVector<TGISPosicao>> PontosDoMundo(const TGISLinha& l)
{
    QVector<QVector<TGISPosicao>> r;
    for (int k = 0; k < l.Partes.Count(); ++k) {
        r.append(QVector<TGISPosicao>());
        for (int i = 0; i < l.Partes[k]->Count(); ++i)
            r.last().append(l.ObterPonto(k, i));
    }
    return r;
}

QString Camada(const QString& corpo)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<CAMADA>\r\n") + corpo +
           QStringLiteral("\r\n</CAMADA>\r\n");
}

QString Aninhados(int niveis, const QString& miolo)
{
    return QStringLiteral("<Composto>").repeated(niveis) + miolo + QStringLiteral("</Composto>").repeated(niveis);
}

int Profundidade(const TGISObjeto* o)
{
    int n = 0;
    while (auto* c = dynamic_cast<const TGISComposto*>(o)) {
        ++n;
        o = c->Objetos.isEmpty() ? nullptr : c->Objetos[0];
    }
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(CamadaXML, IsRegisteredAsXmlWithItsFilter)
{
    TGISObjetoList::TRegistro r{QString(), std::type_index(typeid(void)), {}, QString(), QString()};
    ASSERT_TRUE(TGISObjetoList::ObterRefClassPeloTipo(QStringLiteral("xml"), &r));
    EXPECT_EQ(r.FiltroLeitura, QStringLiteral("Arquivos XML (*.xml)|*.xml"));
    EXPECT_EQ(r.FiltroGravacao, QStringLiteral("Arquivos XML (*.xml)|*.xml"));
    EXPECT_EQ(r.Classe, std::type_index(typeid(TTratadorDeArquivosXML)));
}

TEST(CamadaXML, WritesALineByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSeparadorDecimalTemporario virgula(QLatin1Char(','), QLatin1Char('.'));
    TGISObjetoList lista;
    auto* linha = new TGISLinha;
    linha->Pen.Cor = Cor::Vermelho;
    linha->Pen.Estilo = 0;
    linha->Partes.Add(Parte({{-81015, -155520}, {-81000, -155500}}));
    linha->Partes.Add(Parte({{-80000, -155000}}));
    lista.Add(linha);
    const QString arquivo = dir.filePath(QStringLiteral("linha.xml"));
    ASSERT_TRUE(lista.Gravar(arquivo, QStringLiteral("XML")));

    const QByteArray esperado =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<CAMADA>\r\n"
        "<Linha Estilo=\"0\" Cor=\"0000FF\">\r\n"
        "<Pontos>\r\n"
        "<Ponto Tipo=\"Inicio\" Latitude=\"223015S\" Longitude=\"0431200W\"/>\r\n"
        "<Ponto Latitude=\"223000S\" Longitude=\"0431140W\"/>\r\n"
        "<Ponto Tipo=\"Inicio\" Latitude=\"221320S\" Longitude=\"0430320W\"/>\r\n"
        "</Pontos>\r\n"
        "<Informa\xe7\xf5" "es>\r\n"
        "</Informa\xe7\xf5" "es>\r\n"
        "</Linha>\r\n"
        "</CAMADA>\r\n";
    EXPECT_EQ(LerBytes(arquivo), esperado);
}

TEST(CamadaXML, WritesTheSizeInTheWorldAsDegreeTextAndTheTextTagWithATrailingSpace)
{
    QTemporaryDir dir;
    TGISObjetoList lista;
    auto* ponto = new TGISPonto;
    ponto->TamanhoNoMundo = TGISPosicao{10000, 600};
    lista.Add(ponto);
    auto* texto = new TGISTexto;
    texto->Texto = QStringLiteral("Foz");
    lista.Add(texto);
    const QString arquivo = dir.filePath(QStringLiteral("p.xml"));
    ASSERT_TRUE(lista.Gravar(arquivo, QStringLiteral("XML")));
    const QString escrito = DeLatin1(LerBytes(arquivo));
    EXPECT_TRUE(escrito.contains(QStringLiteral(" TamanhoNoMundoLatitude=\"024640N\"")));
    EXPECT_TRUE(escrito.contains(QStringLiteral(" TamanhoNoMundoLongitude=\"0001000E\"")));
    EXPECT_TRUE(escrito.contains(QStringLiteral(" Texto=\"Foz\" FonteTamanho=")));
    EXPECT_TRUE(escrito.contains(QRegularExpression(QStringLiteral("FonteTamanho=\"-?\\d+\"> \r\n<Informa"))));
}

// ---------------------------------------------------------------------------
// Round trip: every case is written with one decimal separator and read back
// with the same or the other one.

namespace {

struct TCasoIdaVolta {
    const char* nome;
    bool tabelaDeSimbolos;
    std::function<TGISObjeto*()> criar;
    std::function<void(const TGISObjeto&)> verificar;
};

const QString TEXTO_DIFICIL = QStringLiteral("a & b < c > \"d\" 'e'\r\n\tfim \u20ac ") + QString::fromUcs4(U"\U0001F600");

std::vector<TCasoIdaVolta> CasosIdaVolta()
{
    return {
        {"point", false,
         [] {
             auto* p = new TGISPonto;
             p->AtribuirPosicao({-81015, -155520});
             p->Simbolo = 7;
             p->AtribuirCor(0x00FF00);
             p->TamanhoMaximo = {20, 30};
             p->TamanhoMinimo = {4, 5};
             p->TamanhoNoMundo = {10000, 12345};
             p->Forma = gisFonte;
             p->Letra = QLatin1Char('A');
             p->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("Poço <\"A\"> & B"));
             p->Informacoes.Adicionar(QStringLiteral("Obs"), TEXTO_DIFICIL);
             return p;
         },
         [](const TGISObjeto& o) {
             auto& p = dynamic_cast<const TGISPonto&>(o);
             EXPECT_EQ(p.Posicao(), (TGISPosicao{-81015, -155520}));
             EXPECT_EQ(p.Simbolo, 7);
             EXPECT_EQ(p.ObterCor(), 0x00FF00);
             EXPECT_EQ(p.TamanhoMaximo, (TPoint{20, 30}));
             EXPECT_EQ(p.TamanhoMinimo, (TPoint{4, 5}));
             EXPECT_EQ(p.TamanhoNoMundo, (TGISPosicao{10000, 12345}));
             EXPECT_EQ(p.Forma, gisFonte);
             EXPECT_EQ(p.Letra, QLatin1Char('A'));
             EXPECT_EQ(p.Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("Poço <\"A\"> & B"));
             EXPECT_EQ(p.Informacoes.ObterValorCampoPorNome(QStringLiteral("Obs")), TEXTO_DIFICIL);
         }},
        {"point with colour-table index", true,
         [] {
             auto* p = new TGISPonto;
             p->AtribuirPosicao({100, 200});
             p->IndiceCor = 12;
             return p;
         },
         [](const TGISObjeto& o) {
             EXPECT_EQ(o.IndiceCor, 12);
             EXPECT_EQ(o.Posicao(), (TGISPosicao{100, 200}));
         }},
        {"ellipse", false,
         [] {
             auto* e = new TGISElipse;
             e->AtribuirPosicao({1000, -2000});
             e->RaioExterno = 1.5;
             e->RaioInterno = 0.75;
             e->SemiEixoLatitudeExterno = 2.25;
             e->SemiEixoLatitudeInterno = 0.5;
             e->AzimuteInicial = 30.5;
             e->AzimuteFinal = 120.25;
             e->Pen = TCaneta{0x123456, 1, 2};
             e->Brush = TPincel{0xABCDEF, 6};
             return e;
         },
         [](const TGISObjeto& o) {
             auto& e = dynamic_cast<const TGISElipse&>(o);
             EXPECT_EQ(e.Posicao(), (TGISPosicao{1000, -2000}));
             EXPECT_DOUBLE_EQ(e.RaioExterno, 1.5);
             EXPECT_DOUBLE_EQ(e.RaioInterno, 0.75);
             EXPECT_DOUBLE_EQ(e.SemiEixoLatitudeExterno, 2.25);
             EXPECT_DOUBLE_EQ(e.SemiEixoLatitudeInterno, 0.5);
             EXPECT_DOUBLE_EQ(e.AzimuteInicial, 30.5);
             EXPECT_DOUBLE_EQ(e.AzimuteFinal, 120.25);
             EXPECT_EQ(e.Pen.Cor, 0x123456);
             EXPECT_EQ(e.Pen.Estilo, 2);
             EXPECT_EQ(e.Brush.Cor, 0xABCDEF);
             EXPECT_EQ(e.Brush.Estilo, 6);
         }},
        {"circular area with colour-table indexes", true,
         [] {
             auto* a = new TGISAreaCircular;
             a->RaioExterno = 12.5;
             a->IndiceCor = 3;
             a->IndiceCorPreenchimento = 4;
             return a;
         },
         [](const TGISObjeto& o) {
             auto& a = dynamic_cast<const TGISAreaCircular&>(o);
             EXPECT_EQ(typeid(a), typeid(TGISAreaCircular));
             EXPECT_DOUBLE_EQ(a.RaioExterno, 12.5);
             EXPECT_EQ(a.IndiceCor, 3);
             EXPECT_EQ(a.IndiceCorPreenchimento, 4);
         }},
        {"corridor", false,
         [] {
             auto* c = new TGISCorredor;
             c->LarguraEsquerda = 2.5;
             c->LarguraDireita = 0.25;
             c->Brush = TPincel{0x00FFFF, 3};
             c->Partes.Add(Parte({{0, 0}, {10, 20}}));
             return c;
         },
         [](const TGISObjeto& o) {
             auto& c = dynamic_cast<const TGISCorredor&>(o);
             EXPECT_DOUBLE_EQ(c.LarguraEsquerda, 2.5);
             EXPECT_DOUBLE_EQ(c.LarguraDireita, 0.25);
             EXPECT_EQ(c.Brush, (TPincel{0x00FFFF, 3}));
             EXPECT_EQ(PontosDoMundo(c), (QVector<QVector<TGISPosicao>>{{{0, 0}, {10, 20}}}));
             EXPECT_EQ(c.Area(), (TGISRet{{0, 0}, {10, 20}}));
         }},
        {"polygon of three parts, an empty one left out", false,
         [] {
             auto* a = new TGISArea;
             a->AtribuirPosicao({500, 500});
             a->AtribuirOrientacao(0.5);
             a->Partes.Add(Parte({{1, 2}, {300, 4}, {5, 600}}));
             a->Partes.Add(Parte({}));
             a->Partes.Add(Parte({{-7, 8}}));
             a->Partes.Add(Parte({{9, 10}, {11, -12}}));
             a->Brush = TPincel{0x010203, 7};
             return a;
         },
         [](const TGISObjeto& o) {
             auto& a = dynamic_cast<const TGISArea&>(o);
             TGISArea original;
             original.AtribuirPosicao({500, 500});
             original.AtribuirOrientacao(0.5);
             original.Partes.Add(Parte({{1, 2}, {300, 4}, {5, 600}}));
             original.Partes.Add(Parte({{-7, 8}}));
             original.Partes.Add(Parte({{9, 10}, {11, -12}}));
             EXPECT_EQ(PontosDoMundo(a), PontosDoMundo(original));
             EXPECT_EQ(a.Brush, (TPincel{0x010203, 7}));
         }},
        {"text with markup, line breaks and characters beyond Latin-1", false,
         [] {
             auto* t = new TGISTexto;
             t->AtribuirPosicao({-3600, 7200});
             t->Texto = TEXTO_DIFICIL + QChar(0x01);
             t->AlinhamentoHorizontal = 0;
             t->AlinhamentoVertical = 1;
             t->Fonte.Fonte.setFamily(QStringLiteral("Serif"));
             t->Fonte.Fonte.setPointSize(14);
             t->Angulo = 30;
             return t;
         },
         [](const TGISObjeto& o) {
             auto& t = dynamic_cast<const TGISTexto&>(o);
             EXPECT_EQ(t.Posicao(), (TGISPosicao{-3600, 7200}));
             // A control character XML cannot carry becomes "?".
             EXPECT_EQ(t.Texto, TEXTO_DIFICIL + QLatin1Char('?'));
             EXPECT_EQ(t.AlinhamentoHorizontal, 0);
             EXPECT_EQ(t.AlinhamentoVertical, 1);
             EXPECT_EQ(t.Fonte.Fonte.family(), QStringLiteral("Serif"));
             EXPECT_EQ(t.Fonte.Fonte.pointSize(), 14);
             EXPECT_EQ(t.Angulo, 0);  // the orientation is not restored
         }},
        {"picture", false,
         [] {
             auto* i = new TGISImagem;
             i->Arquivo = QStringLiteral("nao-existe.png");
             i->AtribuirArea(TGISRet{{-90000, -180000}, {-80000, -170000}});
             i->AtribuirCor(0x00FF00);
             return i;
         },
         [](const TGISObjeto& o) {
             auto& i = dynamic_cast<const TGISImagem&>(o);
             EXPECT_EQ(i.Arquivo, QStringLiteral("nao-existe.png"));
             EXPECT_EQ(i.Area(), (TGISRet{{-90000, -180000}, {-80000, -170000}}));
             EXPECT_EQ(i.ObterCor(), 0x00FF00);
         }},
        {"composite of a point and a line", false,
         [] {
             auto* c = new TGISComposto;
             auto* p = new TGISPonto;
             p->AtribuirPosicao({1, 2});
             c->Objetos.Add(p);
             auto* l = new TGISLinha;
             l->Partes.Add(Parte({{3, 4}, {5, 6}}));
             c->Objetos.Add(l);
             return c;
         },
         [](const TGISObjeto& o) {
             auto& c = dynamic_cast<const TGISComposto&>(o);
             ASSERT_EQ(c.Objetos.Count(), 2);
             ASSERT_EQ(typeid(*c.Objetos[0]), typeid(TGISPonto));
             EXPECT_EQ(c.Objetos[0]->Posicao(), (TGISPosicao{1, 2}));
             ASSERT_EQ(typeid(*c.Objetos[1]), typeid(TGISLinha));
             EXPECT_EQ(PontosDoMundo(dynamic_cast<const TGISLinha&>(*c.Objetos[1])),
                       (QVector<QVector<TGISPosicao>>{{{3, 4}, {5, 6}}}));
         }},
        {"track with tied points", false,
         [] {
             auto* t = new TGISTrajeto;
             t->Pen.Cor = 0x445566;
             t->AtribuirPosicao({100, 100});
             t->InserirPosicao(0, {-1000, -2000});
             t->InserirPosicao(1, {-1100, -2100});
             t->InserirPosicao(2, {-1200, -2200});
             t->ObterPonto(1)->Informacoes.Adicionar(QStringLiteral("Identificador"), QStringLiteral("7"));
             t->ObterPonto(2)->Informacoes.Adicionar(QStringLiteral("Identificador"), QStringLiteral("8"));
             t->ObterPonto(2)->Informacoes.Adicionar(QStringLiteral("Objeto Acompanhado"), QStringLiteral("Navio"));
             t->ObterPonto(0)->Informacoes.Adicionar(QStringLiteral("Hora"), QStringLiteral("10:00"));
             t->Informacoes.Adicionar(QStringLiteral("Nome"), QStringLiteral("T1"));
             return t;
         },
         [](const TGISObjeto& o) {
             auto& t = dynamic_cast<const TGISTrajeto&>(o);
             EXPECT_EQ(t.Pen.Cor, 0x445566);
             ASSERT_EQ(t.Pontos.Count(), 3);
             EXPECT_EQ(t.ObterGISPosicao(0), (TGISPosicao{-1000, -2000}));
             EXPECT_EQ(t.ObterGISPosicao(1), (TGISPosicao{-1100, -2100}));
             EXPECT_EQ(t.ObterGISPosicao(2), (TGISPosicao{-1200, -2200}));
             EXPECT_FALSE(t.ObterPonto(0)->Acompanhando);
             EXPECT_EQ(t.ObterPonto(0)->Informacoes.ObterValorCampoPorNome(QStringLiteral("Hora")),
                       QStringLiteral("10:00"));
             EXPECT_TRUE(t.ObterPonto(1)->Acompanhando);
             EXPECT_EQ(t.ObterPonto(1)->ObjetoAcompanhado, QStringLiteral("Ponto Fixo"));
             EXPECT_TRUE(t.ObterPonto(2)->Acompanhando);
             EXPECT_EQ(t.ObterPonto(2)->ObjetoAcompanhado, QStringLiteral("Navio"));
             EXPECT_EQ(t.Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("T1"));
             EXPECT_EQ(t.Area(), (TGISRet{{-1200, -2200}, {-1000, -2000}}));
         }},
    };
}

class CamadaXMLIdaVolta : public ::testing::TestWithParam<std::pair<char, char>> {};

}  // namespace

TEST_P(CamadaXMLIdaVolta, EveryKindComesBackAsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto [gravacao, leitura] = GetParam();
    for (const TCasoIdaVolta& caso : CasosIdaVolta()) {
        SCOPED_TRACE(caso.nome);
        TTabelaDeSimbolosTemporaria tabela(caso.tabelaDeSimbolos);
        const QString arquivo = dir.filePath(QString::fromLatin1(caso.nome) + QStringLiteral(".xml"));
        {
            TSeparadorDecimalTemporario sep(QLatin1Char(gravacao), QLatin1Char(gravacao == ',' ? '.' : ','));
            TGISObjetoList lista;
            lista.Add(caso.criar());
            ASSERT_TRUE(lista.Gravar(arquivo, QStringLiteral("XML")));
        }
        TSeparadorDecimalTemporario sep(QLatin1Char(leitura), QLatin1Char(leitura == ',' ? '.' : ','));
        TGISObjetoList lida;
        ASSERT_NO_THROW(lida.Ler(arquivo, QStringLiteral("XML")));
        ASSERT_EQ(lida.Count(), 1);
        caso.verificar(*lida[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Separadores, CamadaXMLIdaVolta,
                         ::testing::Values(std::pair{'.', '.'}, std::pair{',', ','}, std::pair{',', '.'},
                                           std::pair{'.', ','}),
                         [](const auto& info) {
                             auto nome = [](char c) { return c == ',' ? std::string("Virgula") : std::string("Ponto"); };
                             return nome(info.param.first) + "Para" + nome(info.param.second);
                         });

// ---------------------------------------------------------------------------
// Files of other producers

namespace {

struct TCasoLeitura {
    const char* nome;
    QString xml;
    std::function<void(const TGISObjetoList&)> verificar;
};

const TGISPonto& PontoEm(const TGISObjetoList& l, int i) { return dynamic_cast<const TGISPonto&>(*l[i]); }

std::vector<TCasoLeitura> CasosLeitura()
{
    const QString cabecalho = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    return {
        {"a lower-case root reads like CAMADA",
         cabecalho + QStringLiteral("<camada><Ponto Latitude=\"1\"/></camada>"),
         [](const TGISObjetoList& l) { EXPECT_EQ(l.Count(), 1); }},
        {"a root of another name gives nothing", cabecalho + QStringLiteral("<LAYER><Ponto/></LAYER>"),
         [](const TGISObjetoList& l) { EXPECT_EQ(l.Count(), 0); }},
        {"elements of other names or case are passed over",
         Camada(QStringLiteral("<Ponto Latitude=\"1\"/><ponto/><Coisa/><!-- x --><Ponto Latitude=\"2\"/>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 2);
             EXPECT_EQ(l[0]->Posicao().Lat, 1);
             EXPECT_EQ(l[1]->Posicao().Lat, 2);
         }},
        {"degree text and whole arc-seconds give the same position",
         Camada(QStringLiteral("<Ponto Latitude=\"223015S\" Longitude=\"0431200w\"/>"
                               "<Ponto Latitude=\"-81015\" Longitude=\" -155520 \"/>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 2);
             EXPECT_EQ(l[0]->Posicao(), (TGISPosicao{-81015, -155520}));
             EXPECT_EQ(l[1]->Posicao(), (TGISPosicao{-81015, -155520}));
         }},
        {"point sizes under the names other producers use, and their defaults",
         Camada(QStringLiteral("<Ponto TamanhoMaximoNaTelaX=\"30\" TamanhoMaximoNaTelaY=\"31\" "
                               "TamanhoMinimoNaTelaX=\"3\" TamanhoMinimoNaTelaY=\"4\" "
                               "TamanhoNoMundoLatitude=\"001000N\"/><Ponto/>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 2);
             EXPECT_EQ(PontoEm(l, 0).TamanhoMaximo, (TPoint{30, 31}));
             EXPECT_EQ(PontoEm(l, 0).TamanhoMinimo, (TPoint{3, 4}));
             EXPECT_EQ(PontoEm(l, 0).TamanhoNoMundo, (TGISPosicao{600, 1000}));
             EXPECT_EQ(PontoEm(l, 1).TamanhoMaximo, (TPoint{8, 8}));
             EXPECT_EQ(PontoEm(l, 1).TamanhoMinimo, (TPoint{2, 2}));
             EXPECT_EQ(PontoEm(l, 1).TamanhoNoMundo, (TGISPosicao{1000, 1000}));
         }},
        {"points open parts at the first point and at Tipo Inicio; a line without Pontos has no parts",
         Camada(QStringLiteral("<Linha><Pontos><Ponto Latitude=\"1\" Longitude=\"2\"/>"
                               "<Ponto Latitude=\"3\"/><Ponto Latitude=\"3\" Longitude=\"4\"/>"
                               "<Ponto Tipo=\"Inicio\" Latitude=\"5\" Longitude=\"6\"/></Pontos></Linha>"
                               "<Linha Cor=\"00FF00\"/>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 2);
             EXPECT_EQ(PontosDoMundo(dynamic_cast<const TGISLinha&>(*l[0])),
                       (QVector<QVector<TGISPosicao>>{{{1, 2}, {3, 4}}, {{5, 6}}}));
             EXPECT_EQ(dynamic_cast<const TGISLinha&>(*l[1]).Partes.Count(), 0);
             EXPECT_EQ(l[1]->Pen.Cor, 0x00FF00);
         }},
        {"a picture without its rectangle gets (0, 0, 0, 0)", Camada(QStringLiteral("<Imagem Arquivo=\"x.png\"/>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 1);
             EXPECT_EQ(l[0]->Area(), (TGISRet{}));
         }},
        {"distances with a comma or a point, and in another unit",
         Camada(QStringLiteral("<AreaCircular RaioMaior=\"1,50 mn\" RaioMenor=\"0.25 mn\"/>"
                               "<Corredor Dir=\"1852,33 m\"/>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 2);
             auto& a = dynamic_cast<const TGISAreaCircular&>(*l[0]);
             EXPECT_DOUBLE_EQ(a.RaioExterno, 1.5);
             EXPECT_DOUBLE_EQ(a.RaioInterno, 0.25);
             EXPECT_NEAR(dynamic_cast<const TGISCorredor&>(*l[1]).LarguraDireita, 1.0, 1e-12);
         }},
        {"a track point with Identificador only tracks Ponto Fixo",
         Camada(QStringLiteral("<Trajeto><Pontos><Ponto Latitude=\"1\" Longitude=\"1\"><Informações>"
                               "<Informação Rótulo=\"Identificador\" Valor=\"9\"/></Informações></Ponto>"
                               "</Pontos></Trajeto>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 1);
             auto& t = dynamic_cast<const TGISTrajeto&>(*l[0]);
             ASSERT_EQ(t.Pontos.Count(), 1);
             EXPECT_TRUE(t.ObterPonto(0)->Acompanhando);
             EXPECT_EQ(t.ObterPonto(0)->ObjetoAcompanhado, QStringLiteral("Ponto Fixo"));
         }},
        {"a composite reads its own attribute list", Camada(QStringLiteral(
             "<Composto><Ponto/><Informações><Informação Rótulo=\"Nome\" Valor=\"C\"/></Informações></Composto>")),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 1);
             EXPECT_EQ(dynamic_cast<const TGISComposto&>(*l[0]).Objetos.Count(), 1);
             EXPECT_EQ(l[0]->Informacoes.ObterValorCampoPorNome(QStringLiteral("Nome")), QStringLiteral("C"));
         }},
        {"a UTF-8 file", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CAMADA><Texto Texto=\"ação\"/></CAMADA>"),
         [](const TGISObjetoList& l) {
             ASSERT_EQ(l.Count(), 1);
             EXPECT_EQ(dynamic_cast<const TGISTexto&>(*l[0]).Texto, QStringLiteral("ação"));
         }},
    };
}

}  // namespace

TEST(CamadaXML, ReadsFilesOfOtherProducersUnderEitherSeparator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char separador : {'.', ','}) {
        TSeparadorDecimalTemporario sep(QLatin1Char(separador), QLatin1Char(separador == ',' ? '.' : ','));
        for (const TCasoLeitura& caso : CasosLeitura()) {
            SCOPED_TRACE(std::string(caso.nome) + " / separator " + separador);
            TGISObjetoList lista;
            QString xml = caso.xml;
            const QString arquivo = dir.filePath(QStringLiteral("outro.xml"));
            QFile::remove(arquivo);
            // The UTF-8 case goes as UTF-8 bytes, the others as Latin-1.
            GravarArquivo(arquivo, xml.contains(QLatin1String("UTF-8")) ? xml.toUtf8() : ParaLatin1(xml));
            ASSERT_NO_THROW(lista.Ler(arquivo, QStringLiteral("XML")));
            caso.verificar(lista);
        }
    }
}

TEST(CamadaXML, APictureIsLoadedButTakesTheRectangleOfTheElement)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString foto = dir.filePath(QStringLiteral("foto.png"));
    QImage imagem(3, 2, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    ASSERT_TRUE(imagem.save(foto));
    GravarArquivo(TGISImagem::NomeArquivoGEO(foto), "-1000 -2000 1000 2000\r\n");
    const QString arquivo = dir.filePath(QStringLiteral("camada.xml"));
    GravarArquivo(arquivo, ParaLatin1(Camada(QStringLiteral("<Imagem Arquivo=\"%1\"/><Imagem Arquivo=\"%1\" "
                                                            "LatMin=\"000010S\" LongMax=\"0000020E\"/>")
                                                 .arg(foto))));
    TGISObjetoList lista;
    lista.Ler(arquivo, QStringLiteral("XML"));
    ASSERT_EQ(lista.Count(), 2);
    auto& sem = dynamic_cast<const TGISImagem&>(*lista[0]);
    EXPECT_EQ(sem.Bitmap.size(), QSize(3, 2));
    EXPECT_EQ(sem.Area(), (TGISRet{}));
    EXPECT_EQ(lista[1]->Area(), (TGISRet{{-10, 0}, {0, 20}}));
}

TEST(CamadaXML, RefusedValuesRaiseAndKeepTheObjectsReadBefore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<std::pair<const char*, QString>> casos = {
        {"a thousands separator", QStringLiteral("<AreaCircular RaioMaior=\"1.234,50 mn\"/>")},
        {"a distance that is no number", QStringLiteral("<Corredor Esq=\"nan\"/>")},
        {"an angle that is no number", QStringLiteral("<AreaCircular AzimuteFinal=\"abc Graus\"/>")},
        {"a colour", QStringLiteral("<Linha Cor=\"XYZ\"/>")},
        {"a symbol index", QStringLiteral("<Ponto Símbolo=\"1x\"/>")},
        {"a degree text", QStringLiteral("<Ponto Latitude=\"99999999999S\"/>")},
        {"a shape outside the shapes", QStringLiteral("<Ponto Forma=\"9\"/>")},
        {"a point of a line", QStringLiteral("<Linha><Pontos><Ponto Latitude=\"x\" Longitude=\"1\"/></Pontos></Linha>")},
        {"composites nested 101 deep", Aninhados(101, QStringLiteral("<Ponto/>"))},
        {"composites nested 100000 deep", Aninhados(100000, QString())},
    };
    for (const char separador : {'.', ','}) {
        TSeparadorDecimalTemporario sep(QLatin1Char(separador), QLatin1Char(separador == ',' ? '.' : ','));
        for (const auto& [nome, elemento] : casos) {
            SCOPED_TRACE(std::string(nome) + " / separator " + separador);
            TGISObjetoList lista;
            const QString arquivo = dir.filePath(QStringLiteral("ruim.xml"));
            QFile::remove(arquivo);
            GravarArquivo(arquivo, ParaLatin1(Camada(QStringLiteral("<Ponto Latitude=\"10\"/>") + elemento)));
            EXPECT_THROW(lista.Ler(arquivo, QStringLiteral("XML")), EConvertError);
            ASSERT_EQ(lista.Count(), 1);
            EXPECT_EQ(lista[0]->Posicao().Lat, 10);
        }
    }
}

TEST(CamadaXML, RefusedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TGISObjetoList lista;
    try {
        lista.Ler(dir.filePath(QStringLiteral("falta.xml")), QStringLiteral("XML"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "O arquivo especificado não existe ou não está disponível!");
    }
    const QString arquivo = dir.filePath(QStringLiteral("ruim.xml"));
    GravarArquivo(arquivo, "<CAMADA><Ponto></CAMADA>");
    EXPECT_THROW(lista.Ler(arquivo, QStringLiteral("XML")), EXMLInvalido);
    // An entity declared in a document type is never expanded.
    QFile::remove(arquivo);
    GravarArquivo(arquivo, "<?xml version=\"1.0\"?><!DOCTYPE CAMADA [<!ENTITY x \"1\">]>"
                           "<CAMADA><Ponto Latitude=\"&x;\"/></CAMADA>");
    EXPECT_THROW(lista.Ler(arquivo, QStringLiteral("XML")), EXMLInvalido);
    QFile::remove(arquivo);
    GravarArquivo(arquivo, "<?xml version=\"1.0\" encoding=\"x-nada\"?><CAMADA/>");
    EXPECT_THROW(lista.Ler(arquivo, QStringLiteral("XML")), EConvertError);
    EXPECT_EQ(lista.Count(), 0);
}

TEST(CamadaXML, AFailedWriteKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("camada.xml"));
    GravarArquivo(arquivo, "antigo");
    auto gravar = [&](TGISObjeto* o) {
        TGISObjetoList lista;
        lista.Add(new TGISPonto);
        lista.Add(o);
        lista.Gravar(arquivo, QStringLiteral("XML"));
    };
    auto* circular = new TGISAreaCircular;
    circular->RaioExterno = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(gravar(circular), EConvertError);
    auto* raiz = new TGISComposto;
    TGISComposto* c = raiz;
    for (int i = 1; i <= 101; ++i) {
        auto* filho = new TGISComposto;
        c->Objetos.Add(filho);
        c = filho;
    }
    EXPECT_THROW(gravar(raiz), EConvertError);
    EXPECT_EQ(LerBytes(arquivo), QByteArray("antigo"));

    TGISObjetoList lista;
    lista.Add(new TGISPonto);
    EXPECT_THROW(lista.Gravar(dir.filePath(QStringLiteral("nao/existe/camada.xml")), QStringLiteral("XML")),
                 EInOutError);
}

TEST(CamadaXML, ObjectFromOneElement)
{
    TGISObjetoList lista;
    TTratadorDeArquivosXML tratador(&lista);
    std::unique_ptr<TGISObjeto> o = tratador.ObterObjeto(
        QStringLiteral("<Elipse Latitude=\"000010N\" RaioMaiorY=\"3.00 mn\"><Informações>"
                       "<Informação Rótulo=\"A\" Valor=\"1\"/></Informações></Elipse><Ponto/>"));
    ASSERT_TRUE(o);
    auto* e = dynamic_cast<TGISElipse*>(o.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Posicao().Lat, 10);
    EXPECT_DOUBLE_EQ(e->SemiEixoLatitudeExterno, 3.0);
    EXPECT_EQ(e->Informacoes.ObterValorCampoPorNome(QStringLiteral("A")), QStringLiteral("1"));
    // Composites nested as deep as allowed.
    std::unique_ptr<TGISObjeto> aninhado =
        tratador.ObterObjeto(Aninhados(TTratadorDeArquivosXML::PROFUNDIDADE_MAXIMA, QStringLiteral("<Ponto/>")));
    EXPECT_EQ(Profundidade(aninhado.get()), TTratadorDeArquivosXML::PROFUNDIDADE_MAXIMA);
    EXPECT_THROW(tratador.ObterObjeto(
                     Aninhados(TTratadorDeArquivosXML::PROFUNDIDADE_MAXIMA + 1, QStringLiteral("<Ponto/>"))),
                 EConvertError);
    EXPECT_FALSE(tratador.ObterObjeto(QStringLiteral("<Nada/>")));
    EXPECT_FALSE(tratador.ObterObjeto(QString()));
    EXPECT_THROW(tratador.ObterObjeto(QStringLiteral("</CAMADA><CAMADA>")), EXMLInvalido);
    EXPECT_EQ(lista.Count(), 0);
}

// ---------------------------------------------------------------------------
// Damaged files

TEST(CamadaXML, RandomAndMutatedFilesRaiseOnlyOurErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A valid layer of every kind, as written.
    const QString modelo = dir.filePath(QStringLiteral("modelo.xml"));
    {
        TGISObjetoList lista;
        for (const TCasoIdaVolta& caso : CasosIdaVolta())
            lista.Add(caso.criar());
        ASSERT_TRUE(lista.Gravar(modelo, QStringLiteral("XML")));
    }
    const QString valido = DeLatin1(LerBytes(modelo));
    const QString alfabeto = QStringLiteral("<>/=\"' &;#x0123456789.,-SNEWCAMADPontosLinhaComposto\r\n\t\u00e7");
    std::mt19937 rng(1214);
    const QString arquivo = dir.filePath(QStringLiteral("hostil.xml"));
    for (int rodada = 0; rodada < RodadasDeVarredura(400); ++rodada) {
        QString texto = valido;
        const int edicoes = 1 + rodada % 6;
        for (int k = 0; k < edicoes; ++k)
            texto = Mutar(rng, texto, alfabeto);
        if (rodada % 10 == 0)
            texto = TextoAleatorio(rng, 300, alfabeto);
        QFile::remove(arquivo);
        GravarArquivo(arquivo, ParaLatin1(texto));
        TGISObjetoList lista;
        SoExcecoesNossas(texto, [&] { lista.Ler(arquivo, QStringLiteral("XML")); });
        // Whatever was read can be written again.
        SoExcecoesNossas(texto, [&] { lista.Gravar(dir.filePath(QStringLiteral("de-novo.xml")), QStringLiteral("XML")); });
    }
    // Raw bytes, some behind a byte-order mark or a declaration.
    const QByteArray prefixos[] = {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"),
                                   QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CAMADA>")};
    for (int rodada = 0; rodada < RodadasDeVarredura(200); ++rodada) {
        QByteArray bytes = prefixos[rodada % 4];
        const int n = std::uniform_int_distribution<int>(0, 400)(rng);
        for (int i = 0; i < n; ++i)
            bytes.append(char(std::uniform_int_distribution<int>(0, 255)(rng)));
        QFile::remove(arquivo);
        GravarArquivo(arquivo, bytes);
        TGISObjetoList lista;
        SoExcecoesNossas(QString::fromLatin1(bytes.toHex()), [&] { lista.Ler(arquivo, QStringLiteral("XML")); });
    }
}
